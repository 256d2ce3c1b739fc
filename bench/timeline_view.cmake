# The timeline widget over the largest project; opening is held against sqlite3.
if(SQLite3_FOUND)
  hd_bench(bench_timeline_view bench_timeline_view.cpp)
  target_link_libraries(bench_timeline_view PRIVATE halodraft_gui Qt5::Sql SQLite::SQLite3)
endif()

# The same project as a file, with a layout that takes it, for the editor itself.
hd_bench(make_largest_project make_largest_project.cpp)

# The player's cost at 80 rows: the project and layout it plays, made by
# make_player_project; bench/measure_player.sh runs and measures it.
hd_bench(make_player_project make_player_project.cpp)

target_sources(halodraft_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/palette_logic.cpp
)
target_sources(halodraft_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/colorpickview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/square_key.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_lineedit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palettewidget.cpp
)

# Helpers shared by every module's CMakeLists.txt.

set(GV_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# gv_add_module_dirs(root): add_subdirectory for every folder under root that
# holds a CMakeLists.txt, shallowest first.
function(gv_add_module_dirs root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(l IN LISTS lists)
    get_filename_component(dir "${l}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# gv_library(name SOURCES ... [DEPS ...]): a static library of the game.
# Headers are included as "engine/object/GameObject.hpp", relative to src/.
function(gv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${GV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# gv_game_sources(SOURCES ... [DEPS ...]): a game folder's part of the one
# game library, gloomvault_game. The game folders build on each other both
# ways (contacts call the world registry, save records read the abilities),
# so they link as one library; the engine keeps its own libraries and never
# includes game code.
function(gv_game_sources)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(abs "")
  foreach(s IN LISTS A_SOURCES)
    list(APPEND abs "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
  endforeach()
  target_sources(gloomvault_game PRIVATE ${abs})
  target_link_libraries(gloomvault_game PUBLIC ${A_DEPS})
endfunction()

# gv_test(name SOURCES ... [DEPS ...]): one GoogleTest executable, its cases
# registered with CTest one by one.
function(gv_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE ${GV_WARNINGS})
  target_compile_definitions(${name} PRIVATE GV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

# gv_bench(name SOURCES ... [DEPS ...]): one Google Benchmark executable.
function(gv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_compile_options(${name} PRIVATE ${GV_WARNINGS})
  target_compile_definitions(${name} PRIVATE GV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

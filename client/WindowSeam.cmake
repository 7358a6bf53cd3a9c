# The build refuses a window that reaches the program or the windows of another folder. For each
# window library a probe compiled in that library's include context asserts that no header of
# client/app, nor of another window folder, can be included from there, under any spelling that
# an include root could resolve.
set(GOODS_WINDOW_FOLDERS frames masterdata bills reports erp)
file(GLOB GOODS_APP_HEADERS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS app/*.h)

foreach(folder IN LISTS GOODS_WINDOW_FOLDERS)
  set(target goods_${folder})
  set(unreachable ${GOODS_APP_HEADERS})
  foreach(other IN LISTS GOODS_WINDOW_FOLDERS)
    # The frameworks are every window's to use; another window folder is no window's.
    if(NOT other STREQUAL folder AND NOT other STREQUAL "frames")
      file(GLOB headers RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${other}/*.h)
      list(APPEND unreachable ${headers})
    endif()
  endforeach()

  file(GLOB own RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${folder}/*.h)
  list(GET own 0 own_header)
  set(probe "// Compiled in the include context of ${target}.\n")
  foreach(reachable ${own_header} FrameHost.h)
    string(APPEND probe "#if !__has_include(\"${reachable}\")\n#error \"${target} does not see ${reachable}\"\n#endif\n")
  endforeach()
  foreach(header IN LISTS unreachable)
    get_filename_component(name ${header} NAME)
    foreach(spelling ${name} ${header} client/${header})
      string(APPEND probe "#if __has_include(\"${spelling}\")\n#error \"${target} reaches ${spelling}\"\n#endif\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/seam/${folder}.cpp CONTENT "${probe}")

  add_library(${target}_seam OBJECT ${CMAKE_CURRENT_BINARY_DIR}/seam/${folder}.cpp)
  set_target_properties(${target}_seam PROPERTIES AUTOMOC OFF)
  target_include_directories(${target}_seam PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_link_libraries(${target}_seam PRIVATE ${target})
  add_dependencies(goods_client ${target}_seam)
endforeach()

# Include roots cannot stop a path that climbs out of its folder or starts at the file system's
# root, so no window source may name one.
file(GLOB GOODS_WINDOW_SOURCES CONFIGURE_DEPENDS
  frames/*.h frames/*.cpp masterdata/*.h masterdata/*.cpp bills/*.h bills/*.cpp
  reports/*.h reports/*.cpp erp/*.h erp/*.cpp)
set(stamp ${CMAKE_CURRENT_BINARY_DIR}/seam/includes.stamp)
string(REPLACE ";" "," folders "${GOODS_WINDOW_FOLDERS}")
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DFOLDERS=${folders}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/WindowIncludes.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ${GOODS_WINDOW_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/WindowIncludes.cmake
  COMMENT "Checking that no window includes by a path out of its include roots"
  VERBATIM)
add_custom_target(goods_window_includes DEPENDS ${stamp})
add_dependencies(goods_client goods_window_includes)

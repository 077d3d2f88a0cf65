# Source lists are gathered by folder so that adding a class needs no build edit.
# A file named main.cpp is a program's entry point and never goes into a library.
function(vrk_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A library of a subsystem that has no classes yet still exists, so that its users link.
function(vrk_ensure_sources var)
  if(NOT ${var})
    set(${var} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp PARENT_SCOPE)
  endif()
endfunction()

# A program is built once its entry point exists.
function(vrk_program name main lib)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${main})
    add_executable(${name} ${main})
    target_link_libraries(${name} PRIVATE ${lib})
  endif()
endfunction()

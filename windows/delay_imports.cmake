# WinHTTP, CRYPT32 and Secur32 are no KnownDLLs: imported at start, Windows would look for them in
# the .exe's own folder first, where a DJ's download folder may hold a DLL of the same name. So
# the program delay-loads them: dlltool makes an import library from each .def (the calls the
# program makes), whose calls load the DLL on first use through MinGW's __delayLoadHelper2, after
# main has limited the search to System32 (platform::useSystemLibrariesOnly). A call that no .def
# names fails to link.
set(bl_delay_libs "")
set(bl_delay_dir ${CMAKE_BINARY_DIR}/delay-imports)
file(MAKE_DIRECTORY ${bl_delay_dir})
foreach(dll winhttp crypt32 secur32)
  set(def ${CMAKE_SOURCE_DIR}/windows/${dll}.def)
  set(lib ${bl_delay_dir}/lib${dll}_delay.a)
  # Named from within its folder: dlltool makes symbol names of the name as given, so a path
  # would put the build folder into the .exe's symbols.
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib lib${dll}_delay.a
    WORKING_DIRECTORY ${bl_delay_dir}
    DEPENDS ${def}
    COMMENT "Making the delay-load import library of ${dll}")
  list(APPEND bl_delay_libs ${lib})
endforeach()
add_custom_target(delay_import_libs DEPENDS ${bl_delay_libs})
add_library(delay_imports INTERFACE)
target_link_libraries(delay_imports INTERFACE ${bl_delay_libs})
add_dependencies(delay_imports delay_import_libs)

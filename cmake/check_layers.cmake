# Fails the build when a runtime folder includes a folder above it in the
# layer order, when it includes another folder's own_state.h (the writable
# part of the installer state that folder owns), when the uninstaller includes
# any runtime folder but base/, when format/ includes anything of the programs,
# or when a folder of the packaging tool includes one it may not use.
# Run as cmake -DROOT=... -P.
set(order base state text package uninstall_log engine wizard startup)
set(errors "")

function(check_file file allowed_rank own_folder)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    set(bad "")
    if(included MATCHES "^runtime/([a-z_]+)/")
      set(folder ${CMAKE_MATCH_1})
      if(NOT folder STREQUAL "resources")
        list(FIND order ${folder} rank)
        if(rank EQUAL -1 OR rank GREATER allowed_rank)
          set(bad yes)
        endif()
      endif()
      if(included MATCHES "/own_state\\.h$" AND NOT folder STREQUAL own_folder)
        set(bad yes)
      endif()
    elseif(included MATCHES "^(tool|uninstaller|tests)/")
      set(bad yes)
    endif()
    if(bad)
      file(RELATIVE_PATH rel ${ROOT} ${file})
      set(errors "${errors}\n  ${rel} includes ${included}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# A folder may use its own rank and every rank below it.
foreach(folder ${order})
  list(FIND order ${folder} rank)
  file(GLOB_RECURSE sources ${ROOT}/runtime/${folder}/*.cpp ${ROOT}/runtime/${folder}/*.h)
  foreach(f ${sources})
    check_file(${f} ${rank} ${folder})
  endforeach()
endforeach()

# The uninstaller shares only the bottom folder (rank 0) with the runtime; its
# own includes are fine.
file(GLOB_RECURSE sources ${ROOT}/uninstaller/*.cpp ${ROOT}/uninstaller/*.h)
foreach(f ${sources})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"runtime/")
  foreach(line ${lines})
    if(NOT line MATCHES "\"runtime/base/")
      file(RELATIVE_PATH rel ${ROOT} ${f})
      set(errors "${errors}\n  ${rel}: ${line} (the uninstaller may use format/ and runtime/base/ only)")
    endif()
  endforeach()
endforeach()

# The byte layouts stand alone.
file(GLOB_RECURSE sources ${ROOT}/format/*.cpp ${ROOT}/format/*.h)
foreach(f ${sources})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(runtime|tool|uninstaller)/")
  foreach(line ${lines})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    set(errors "${errors}\n  ${rel}: ${line} (format/ includes nothing of the programs)")
  endforeach()
endforeach()

# The packaging tool's folders, each with the folders it may use besides its
# own and format/. The stages run platform < defaults < pe < project < compress <
# build < inspect < cli (pe/ stands alone), except that the compressor knows nothing of projects
# and reading installers nothing of projects or building; checking a setup
# reads installers only, the deployment metadata reads the project and the built setup.
set(tool_folders platform defaults pe project compress build inspect check metadata cli)
set(tool_uses_platform "")
set(tool_uses_defaults platform)
set(tool_uses_pe "")
set(tool_uses_project platform defaults)
set(tool_uses_compress platform)
set(tool_uses_build platform defaults pe project compress)
set(tool_uses_inspect platform defaults pe compress)
set(tool_uses_check platform defaults pe compress inspect)
set(tool_uses_metadata platform defaults pe project compress inspect)
set(tool_uses_cli platform defaults pe project compress build inspect check metadata)
file(GLOB sources ${ROOT}/tool/*.cpp ${ROOT}/tool/*.h)
foreach(f ${sources})
  file(RELATIVE_PATH rel ${ROOT} ${f})
  set(errors "${errors}\n  ${rel} (the tool's sources live in its folders)")
endforeach()
foreach(folder ${tool_folders})
  file(GLOB_RECURSE sources ${ROOT}/tool/${folder}/*.cpp ${ROOT}/tool/${folder}/*.h)
  foreach(f ${sources})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(tool|runtime|uninstaller|tests)/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      set(bad yes)
      if(included MATCHES "^tool/([a-z_]+)/")
        set(used ${CMAKE_MATCH_1})
        list(FIND tool_uses_${folder} ${used} allowed)
        if(used STREQUAL folder OR allowed GREATER -1)
          set(bad "")
        endif()
      endif()
      if(bad)
        file(RELATIVE_PATH rel ${ROOT} ${f})
        string(REPLACE ";" " " uses "${tool_uses_${folder}}")
        set(errors "${errors}\n  ${rel} includes ${included} (tool/${folder}/ may use format/ and: ${uses})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Layer order broken (runtime: base < state < text < package < uninstall_log < engine < wizard < startup, own_state.h in its own folder only; "
                      "tool: platform < defaults < project < compress < build < inspect < check, metadata < cli, compress without project, "
                      "inspect without project and build):${errors}")
endif()

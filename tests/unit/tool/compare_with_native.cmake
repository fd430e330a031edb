# Run by the Windows tree's ctest: pavo.exe under Wine must write the same
# installer bytes as the native pavo from the same project, with one thread
# and with all, in one file and split into volumes; and pavo.exe verifies the
# native output. Variables: PAVO_EXE, NATIVE_PAVO, WINE_RUN, PROJECT, RUNTIME, WORK.
if(NOT EXISTS "${NATIVE_PAVO}")
  message("native pavo not found at ${NATIVE_PAVO}: configure with -DPAVO_NATIVE_PAVO=... (skipped)")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# Split the example's data in two, whatever the runtime's size: volume 0 ends
# half-way between the data area's start and the end of the one-file build.
run("${NATIVE_PAVO}" build -q --runtime "${RUNTIME}" -o "${WORK}/probe/setup.exe" "${PROJECT}")
execute_process(COMMAND "${NATIVE_PAVO}" inspect --json "${WORK}/probe/setup.exe" OUTPUT_VARIABLE probe)
string(JSON dataStart GET "${probe}" dataAreaStart)
file(SIZE "${WORK}/probe/setup.exe" wholeSize)
math(EXPR volumeSize "(${dataStart} + ${wholeSize}) / 2")

foreach(variant "one;--threads;1" "all;--threads;0" "volumes;--volume-size;${volumeSize}")
  list(GET variant 0 name)
  list(SUBLIST variant 1 -1 extra)
  run("${NATIVE_PAVO}" build -q ${extra} --runtime "${RUNTIME}" -o "${WORK}/native-${name}/setup.exe" "${PROJECT}")
  run(bash "${WINE_RUN}" "${PAVO_EXE}" build -q ${extra} --runtime "${RUNTIME}" -o "${WORK}/wine-${name}/setup.exe" "${PROJECT}")
  file(GLOB produced RELATIVE "${WORK}/native-${name}" "${WORK}/native-${name}/*")
  foreach(f ${produced})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/native-${name}/${f}" "${WORK}/wine-${name}/${f}"
                    RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${name}: ${f} differs between the native pavo and pavo.exe")
    endif()
  endforeach()
  message("${name}: identical (${produced})")
endforeach()
run(bash "${WINE_RUN}" "${PAVO_EXE}" verify "${WORK}/native-volumes/setup.exe")

# The version resource of a real Windows executable, read by both tools alike.
file(COPY "${PAVO_EXE}" DESTINATION "${WORK}/versioned")
file(WRITE "${WORK}/versioned/pavo.toml"
     "[product]\nname = \"Versioned\"\n[[files]]\nsource = \"pavo.exe\"\nflags = [\"check-version\", \"check-language\"]\n")
run("${NATIVE_PAVO}" build -q --runtime "${RUNTIME}" -o "${WORK}/versioned/native.exe" "${WORK}/versioned/pavo.toml")
run(bash "${WINE_RUN}" "${PAVO_EXE}" build -q --runtime "${RUNTIME}" -o "${WORK}/versioned/wine.exe" "${WORK}/versioned/pavo.toml")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/versioned/native.exe" "${WORK}/versioned/wine.exe"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "versioned: the installers differ")
endif()
execute_process(COMMAND "${NATIVE_PAVO}" inspect --json "${WORK}/versioned/native.exe" OUTPUT_VARIABLE json)
# The product's own item: the uninstaller may stand before it.
string(JSON count LENGTH "${json}" languages 0 items)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" languages 0 items ${i} fileName)
  if(name STREQUAL "pavo.exe")
    string(JSON version GET "${json}" languages 0 items ${i} version)
    string(JSON language GET "${json}" languages 0 items ${i} languageId)
  endif()
endforeach()
if(NOT version STREQUAL "0.1.0.0" OR NOT language STREQUAL "0x0409")
  message(FATAL_ERROR "pavo.exe's version resource read as ${version} / ${language}")
endif()
message("versioned: identical, version ${version}, language ${language}")

# Paths in scripts the ANSI code page cannot hold: pavo.exe builds a project
# kept in a folder named in Cyrillic and Japanese into an output folder of the
# same kind, the same bytes as the native pavo, and inspects and extracts it.
set(ENV{LANG} C.UTF-8)
set(unicode "${WORK}/Проект 日本")
file(WRITE "${unicode}/app/Данные 日本/файл 🦚.txt" "Проект 日本\n")
file(WRITE "${unicode}/pavo.toml"
     "[product]\nname = \"Проект 日本\"\nencoding = \"utf-8\"\n[[files]]\nsource = \"app/**\"\n")
set(wineOut "${WORK}/Выход 出力")
run("${NATIVE_PAVO}" build -q --runtime "${RUNTIME}" -o "${WORK}/native-unicode/setup.exe" "${unicode}/pavo.toml")
run(bash "${WINE_RUN}" "${PAVO_EXE}" build -q --runtime "${RUNTIME}" -o "${wineOut}/setup.exe" "${unicode}/pavo.toml")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/native-unicode/setup.exe" "${wineOut}/setup.exe"
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "unicode: the installers differ")
endif()
execute_process(COMMAND bash "${WINE_RUN}" "${PAVO_EXE}" inspect --json "${wineOut}/setup.exe"
                OUTPUT_VARIABLE json RESULT_VARIABLE rc)
string(JSON product ERROR_VARIABLE jsonError GET "${json}" languages 0 productName)
if(NOT rc EQUAL 0 OR NOT product STREQUAL "Проект 日本")
  message(FATAL_ERROR "unicode: pavo.exe inspect (${rc}) shows the product as \"${product}\"\n${json}")
endif()
run(bash "${WINE_RUN}" "${PAVO_EXE}" extract "${wineOut}/setup.exe" "${wineOut}/Файлы 日本")
file(READ "${wineOut}/Файлы 日本/Данные 日本/файл 🦚.txt" extracted)
if(NOT extracted STREQUAL "Проект 日本\n")
  message(FATAL_ERROR "unicode: pavo.exe extract wrote \"${extracted}\"")
endif()
message("unicode: identical, inspected and extracted under ${wineOut}")

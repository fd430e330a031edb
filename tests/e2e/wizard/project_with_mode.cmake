# Copies a project folder and sets the [appearance] mode (and, given THEME,
# the theme) of its pavo.toml, so that one example gives an installer of each
# look. Run as
#   cmake -DSOURCE=folder -DOUT=folder -DMODE=windowed [-DTHEME=classic] -P project_with_mode.cmake
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(READ ${OUT}/pavo.toml text)
string(REGEX REPLACE "\nmode = \"[a-z-]+\"" "\nmode = \"${MODE}\"" changed "${text}")
if(changed STREQUAL text AND NOT text MATCHES "\nmode = \"${MODE}\"")
  message(FATAL_ERROR "no [appearance] mode line in ${SOURCE}/pavo.toml")
endif()
if(THEME)
  string(REGEX REPLACE "\ntheme = \"[a-z]+\"" "\ntheme = \"${THEME}\"" changed "${changed}")
endif()
file(WRITE ${OUT}/pavo.toml "${changed}")

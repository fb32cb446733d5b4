# Installs Velnor as a Linux desktop program (GNU directories under CMAKE_INSTALL_PREFIX) and
# describes its Debian package for CPack (scripts/package). Everything the desktop sees is
# named by VELNOR_APP_ID and versioned by the project's VERSION (CMakeLists.txt).
include(GNUInstallDirs)

# Software centres show only pictures they can fetch from the web. The default is the README's
# picture in the project's repository, the home the application id names (io.github.velnor).
set(VELNOR_SCREENSHOT_URL "https://raw.githubusercontent.com/velnor/velnor/main/docs/window.png" CACHE STRING
  "Web address where the README's picture docs/window.png is published, for the screenshot of the AppStream metadata; empty: no screenshot")
option(VELNOR_DEBIAN_DOCS "Install the copyright and changelog files of a Debian package with the documentation" OFF)

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS velnor velnor-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(NOT VELNOR_DEBIAN_DOCS)  # a Debian package carries the licence in its copyright file
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)  # the README shows it

# The menu entry, its metadata for software centres, and the icons, for a build with the window.
if(VELNOR_WINDOW)
  if(VELNOR_SCREENSHOT_URL)
    string(REPLACE "&" "&amp;" screenshot_url "${VELNOR_SCREENSHOT_URL}")
    string(CONCAT VELNOR_METAINFO_SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The window after a frame from sensor 5</caption>\n"
      "      <image>${screenshot_url}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  else()
    set(VELNOR_METAINFO_SCREENSHOTS "")
    message(STATUS "VELNOR_SCREENSHOT_URL is empty: the AppStream metadata names no screenshot")
  endif()
  configure_file(packaging/velnor.desktop.in ${packaging_out}/${VELNOR_APP_ID}.desktop @ONLY)
  configure_file(packaging/velnor.metainfo.xml.in ${packaging_out}/${VELNOR_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/${VELNOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging_out}/${VELNOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon theme's copies of icon 128, drawn from the icon itself at build time.
  add_custom_command(OUTPUT ${packaging_out}/icons.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${packaging_out}/icons
    COMMAND velnor-icons ${packaging_out}/icons ${VELNOR_APP_ID}
    COMMAND ${CMAKE_COMMAND} -E touch ${packaging_out}/icons.stamp
    DEPENDS velnor-icons
    COMMENT "Drawing the desktop's icons from icon 128"
    VERBATIM)
  add_custom_target(velnor_theme_icons ALL DEPENDS ${packaging_out}/icons.stamp)
  install(DIRECTORY ${packaging_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()

add_library(velnor_icon_export STATIC packaging/IconExport.cpp)
target_link_libraries(velnor_icon_export PUBLIC velnor_platform_drawing)
add_executable(velnor-icons packaging/velnor_icons_main.cpp)
target_link_libraries(velnor-icons PRIVATE velnor_icon_export velnor_core)

# The manual pages: the synopsis and options from each program's --help, so they follow it,
# and the other sections from packaging/*.h2m. help2man reads a usage from one line: the --help
# it reads has the usage's further lines joined to its first (packaging/manual-usage.awk).
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
find_program(AWK_EXECUTABLE awk)
if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE AND AWK_EXECUTABLE)
  set(man_pages "")
  foreach(program velnor velnor-sim)
    set(page ${packaging_out}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/man
      COMMAND ${HELP2MAN_EXECUTABLE} --no-info --include=${PROJECT_SOURCE_DIR}/packaging/${program}.h2m
        "--help-option=--help | ${AWK_EXECUTABLE} -f ${PROJECT_SOURCE_DIR}/packaging/manual-usage.awk"
        --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP_EXECUTABLE} -9nf ${page}
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m ${PROJECT_SOURCE_DIR}/packaging/manual-usage.awk
      COMMENT "Writing the manual page ${program}.1"
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(velnor_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man, gzip or awk was not found: no manual pages are made or installed (scripts/install-deps installs them)")
endif()

# Debian's copyright file (machine-readable, with the licence of LICENSE) and its changelog.
# Debian's convention names whoever builds a package in DEBFULLNAME and DEBEMAIL. The project has
# no mail address of its own, and the field needs one: the reserved domain .invalid says so.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "the Velnor developers <nobody@velnor.invalid>")
endif()
set(VELNOR_MAINTAINER "${maintainer}" CACHE STRING "Maintainer of the Debian package: NAME <ADDRESS>")
if(VELNOR_DEBIAN_DOCS)
  file(READ LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
  set(copyright_holders "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" permission "${licence}")
  string(REGEX REPLACE "\n+$" "" permission "${permission}")
  string(REPLACE "\n\n" "\n.\n" permission "${permission}")
  string(REPLACE "\n" "\n " permission "${permission}")
  # file(CONFIGURE) writes only what changed, so the package is not remade for nothing.
  string(CONCAT copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Velnor\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright_holders}\n"
    "License: Expat\n"
    " ${permission}\n")
  file(CONFIGURE OUTPUT ${packaging_out}/copyright CONTENT "${copyright}" @ONLY)

  execute_process(COMMAND date -u -R -d ${VELNOR_RELEASE_DATE} OUTPUT_VARIABLE changelog_date
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(CONCAT changelog
    "velnor (${PROJECT_VERSION}) unstable; urgency=medium\n"
    "\n"
    "  * Version ${PROJECT_VERSION}.\n"
    "\n"
    " -- ${VELNOR_MAINTAINER}  ${changelog_date}\n")
  file(CONFIGURE OUTPUT ${packaging_out}/changelog CONTENT "${changelog}" @ONLY)
  add_custom_command(OUTPUT ${packaging_out}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${packaging_out}/changelog
    DEPENDS ${packaging_out}/changelog
    VERBATIM)
  add_custom_target(velnor_debian_changelog ALL DEPENDS ${packaging_out}/changelog.gz)
  install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velnor)
set(CPACK_PACKAGE_VENDOR "the Velnor developers")
set(CPACK_PACKAGE_CONTACT "${VELNOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collect, plot and average waveforms from a serial measuring device")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velnor is a desktop tool for the bench operator who collects short waveforms\n"
  "from a measuring device over a serial line. The device carries up to 30\n"
  "sensors; Velnor asks one of them, or all in a sweep, and the device answers\n"
  "with a frame of samples. Velnor counts and stores every frame, lists it in\n"
  "hexadecimal, plots it, compares it with the previous one, averages it, and\n"
  "reads and writes the plain text files that operators keep.\n"
  "\n"
  "It runs in a window, or headless from a script for unattended benches.\n"
  "A simulated device, velnor-sim, lets it be tried without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps; what Qt loads at run time is named
# here: its platform plugins for X11 and Wayland, and a font for the Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(VELNOR_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
endif()
include(CPack)

# The package's fields as debian/control gives them, for the package CPack
# makes from a build tree: section, priority, maintainer, home page,
# recommendations and description (its long text into a file, as CPack
# wants it). The Debian source package and this one so say the same.
file(READ ${PROJECT_SOURCE_DIR}/debian/control landform_control)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/control)
function(landform_control_field field variable)
  if(NOT landform_control MATCHES "\n${field}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${field} field")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
landform_control_field(Section CPACK_DEBIAN_PACKAGE_SECTION)
landform_control_field(Priority CPACK_DEBIAN_PACKAGE_PRIORITY)
landform_control_field(Maintainer CPACK_PACKAGE_CONTACT)
landform_control_field(Homepage CPACK_DEBIAN_PACKAGE_HOMEPAGE)
# Recommendations only where the package has some.
if(landform_control MATCHES "\nRecommends: ([^\n]*)")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
endif()
landform_control_field(Description CPACK_PACKAGE_DESCRIPTION_SUMMARY)
# The long text: the lines after the summary that begin with a blank; " ."
# stands for an empty line.
string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n?)*)" _ "${landform_control}")
string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" description "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${description}")
file(WRITE ${PROJECT_BINARY_DIR}/package-description.txt "${description}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_BINARY_DIR}/package-description.txt)

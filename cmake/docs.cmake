# The package's documents, made from their one home in the source tree when
# CMake configures, for cmake/install.cmake to install:
#
#   build/install/changelog.gz   CHANGELOG.md in the Debian changelog format
#   build/install/tarvel.1.gz    resources/tarvel.1.in, the manual page
#
# The release date of every other file (the AppStream entry, the manual
# page) is the date of CHANGELOG.md's newest entry, which must be this
# version's; the AppStream entry lists every release with its date.

set(tarvel_docs ${CMAKE_BINARY_DIR}/install)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/resources/tarvel.1.in)

# The day of the week of a date, as a changelog's trailer names it
# (Zeller's congruence).
function(tarvel_weekday year month day out)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
  list(GET tarvel_weekdays ${h} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()
set(tarvel_weekdays Sat Sun Mon Tue Wed Thu Fri)
set(tarvel_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# CHANGELOG.md: "## VERSION (YYYY-MM-DD)" opens an entry; within it, each
# paragraph and each "- " item becomes one change ("  * "), its wrapped lines
# kept as they are. Lines are at most 76 characters in CHANGELOG.md, so that
# the changelog's stay within 80.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md changelog_lines)
set(debian_changelog "")
set(TARVEL_APPSTREAM_RELEASES "")  # the AppStream entry's, newest first
set(entry_version "")
set(in_change FALSE)
macro(tarvel_close_entry)
  if(entry_version)
    string(APPEND debian_changelog "\n -- ${TARVEL_CHANGELOG_CONTACT}  ${entry_date}\n")
  endif()
endmacro()
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    tarvel_close_entry()
    set(entry_version ${CMAKE_MATCH_1})
    set(entry_iso_date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    if(NOT TARVEL_RELEASE_DATE)
      if(NOT entry_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "CHANGELOG.md: the newest entry is ${entry_version}, not this version, ${PROJECT_VERSION}")
      endif()
      set(TARVEL_RELEASE_DATE "${entry_iso_date}")
    endif()
    tarvel_weekday(${year} ${month} ${day} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET tarvel_months ${month_index} month_name)
    set(entry_date "${weekday}, ${day} ${month_name} ${year} 12:00:00 +0000")
    string(APPEND TARVEL_APPSTREAM_RELEASES
           "\n    <release version=\"${entry_version}\" date=\"${entry_iso_date}\"/>")
    if(debian_changelog)
      string(APPEND debian_changelog "\n")
    endif()
    string(APPEND debian_changelog "tarvel (${entry_version}) unstable; urgency=medium\n\n")
    set(in_change FALSE)
  elseif(NOT entry_version OR line MATCHES "^#")
  elseif(line STREQUAL "")
    set(in_change FALSE)
  elseif(line MATCHES "^- (.*)$")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
    set(in_change TRUE)
  elseif(line MATCHES "^ *(.*)$")
    if(in_change)
      string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
    else()
      string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
      set(in_change TRUE)
    endif()
  endif()
endforeach()
tarvel_close_entry()
if(NOT TARVEL_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG.md has no entry \"## ${PROJECT_VERSION} (YYYY-MM-DD)\"")
endif()
file(WRITE ${tarvel_docs}/changelog "${debian_changelog}")

# The release's moment, the changelog's trailer's noon, in seconds since
# 1970 (days from the civil date): the time stamp of every file of the
# package, so that the same sources give the same package whenever they are
# built. The Debian package takes its time stamps from debian/changelog's
# trailer, which names the same noon (tests/install/check-package.sh).
string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" _ "${TARVEL_RELEASE_DATE}")
set(epoch_y ${CMAKE_MATCH_1})
set(epoch_m ${CMAKE_MATCH_2})
set(epoch_d ${CMAKE_MATCH_3})
if(epoch_m LESS_EQUAL 2)
  math(EXPR epoch_y "${epoch_y} - 1")
  math(EXPR epoch_m "${epoch_m} + 9")
else()
  math(EXPR epoch_m "${epoch_m} - 3")
endif()
math(EXPR epoch_days "${epoch_y} / 400 * 146097 + (${epoch_y} % 400) * 365 + (${epoch_y} % 400) / 4 - (${epoch_y} % 400) / 100
                + (153 * ${epoch_m} + 2) / 5 + ${epoch_d} - 1 - 719468")
math(EXPR TARVEL_SOURCE_DATE_EPOCH "${epoch_days} * 86400 + 12 * 3600")

configure_file(${CMAKE_SOURCE_DIR}/resources/tarvel.1.in ${tarvel_docs}/tarvel.1 @ONLY)

# Compressed as Debian wants them: the most, and without a time stamp, so
# that the same sources give the same files.
foreach(doc changelog tarvel.1)
  add_custom_command(OUTPUT ${tarvel_docs}/${doc}.gz
                     COMMAND gzip -9 -n -f -k ${tarvel_docs}/${doc}
                     DEPENDS ${tarvel_docs}/${doc}
                     COMMENT "Compressing ${doc}")
  list(APPEND tarvel_compressed_docs ${tarvel_docs}/${doc}.gz)
endforeach()
add_custom_target(tarvel_docs ALL DEPENDS ${tarvel_compressed_docs})

# The reader of packaging/changelog (packaging/changelog.cmake): each case writes a changelog whose
# newest entry is HEADER and TRAILER and wants the version, the time and the UTC date that
# dpkg-parsechangelog and date -u give for it, or a message naming what is wrong.
#   cmake -DCHANGELOG_MODULE=packaging/changelog.cmake -DWORK_DIR=dir -P tests/packaging/changelog_test.cmake
include(${CHANGELOG_MODULE})
set(body "\n  * A change.\n\n")

# check(name header trailer version epoch date): a readable entry.
function(check name header trailer version epoch date)
  file(WRITE ${WORK_DIR}/${name} "${header}${body}${trailer}\n\nolder (0.9) unstable; urgency=low\n${body} -- Old <old@example.invalid>  Mon, 01 Jan 2024 00:00:00 +0000\n")
  car_game_read_changelog(${WORK_DIR}/${name} got)
  if(NOT got_ERROR STREQUAL "" OR NOT got_VERSION STREQUAL version OR NOT got_EPOCH STREQUAL epoch
     OR NOT got_DATE STREQUAL date)
    message(SEND_ERROR "${name}: wanted ${version} ${epoch} ${date}, got '${got_VERSION}' '${got_EPOCH}' '${got_DATE}' (${got_ERROR})")
  endif()
endfunction()

# refuse(name text wanted): an entry that cannot be read gives no facts and a message matching WANTED.
function(refuse name text wanted)
  file(WRITE ${WORK_DIR}/${name} "${text}")
  car_game_read_changelog(${WORK_DIR}/${name} got)
  if(NOT got_ERROR MATCHES "${wanted}" OR NOT "${got_VERSION}${got_EPOCH}${got_DATE}" STREQUAL "")
    message(SEND_ERROR "${name}: wanted no facts and a message matching '${wanted}', got '${got_VERSION}' '${got_EPOCH}' '${got_DATE}' (${got_ERROR})")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(header "car-game (1.0.0) unstable; urgency=medium")
set(who " -- Car Game maintainers <maintainers@car-game.invalid>  ")
check(utc "${header}" "${who}Sun, 20 Dec 2026 12:00:00 +0000" 1.0.0 1797768000 2026-12-20)
# An offset east of UTC shortly after midnight is still the day before in UTC, and one west of it
# in the evening already the next day.
check(east "${header}" "${who}Mon, 21 Dec 2026 00:30:00 +0100" 1.0.0 1797809400 2026-12-20)
check(west "${header}" "${who}Sun, 20 Dec 2026 20:15:07 -0530" 1.0.0 1797817507 2026-12-21)
check(leap_day "car-game (1.2.10) unstable; urgency=low" "${who}Tue, 29 Feb 2028 23:59:59 +0000" 1.2.10 1835481599 2028-02-29)
check(day_of_one_digit "${header}" "${who}Mon, 1 Mar 2100 08:09:10 +0000" 1.0.0 4107571750 2100-03-01)
check(epoch_zero "${header}" "${who}Thu, 01 Jan 1970 00:00:00 +0000" 1.0.0 0 1970-01-01)
check(blank_first_line "\n${header}" "${who}Sun, 20 Dec 2026 12:00:00 +0000" 1.0.0 1797768000 2026-12-20)

file(MAKE_DIRECTORY ${WORK_DIR}/a_directory)
car_game_read_changelog(${WORK_DIR}/no_such_changelog got)
if(NOT got_ERROR MATCHES "no such file")
  message(SEND_ERROR "no_such_changelog: wanted 'no such file', got '${got_ERROR}'")
endif()
car_game_read_changelog(${WORK_DIR}/a_directory got)
if(NOT got_ERROR MATCHES "no such file")
  message(SEND_ERROR "a directory: wanted 'no such file', got '${got_ERROR}'")
endif()
refuse(empty "" "does not start with")
refuse(no_version "car-game unstable; urgency=medium\n${body}${who}Sun, 20 Dec 2026 12:00:00 +0000\n" "does not start with")
refuse(no_trailer "${header}\n${body}" "no trailer line")
refuse(one_space_before_date "${header}\n${body} -- Car Game <m@car-game.invalid> Sun, 20 Dec 2026 12:00:00 +0000\n" "no trailer line")
refuse(named_zone "${header}\n${body}${who}Sun, 20 Dec 2026 12:00:00 UTC\n" "no trailer line")
refuse(unknown_month "${header}\n${body}${who}Sun, 20 Dez 2026 12:00:00 +0000\n" "not a real time")
refuse(hour_24 "${header}\n${body}${who}Sun, 20 Dec 2026 24:00:00 +0000\n" "not a real time")
refuse(before_1970 "${header}\n${body}${who}Wed, 31 Dec 1969 12:00:00 +0000\n" "not a real time")
refuse(before_1970_in_utc "${header}\n${body}${who}Thu, 01 Jan 1970 00:30:00 +0100\n" "before 1970 in UTC")
refuse(no_29_february "${header}\n${body}${who}Mon, 29 Feb 2027 12:00:00 +0000\n" "date is wrong")
refuse(31_april "${header}\n${body}${who}Fri, 31 Apr 2026 12:00:00 +0000\n" "date is wrong")
refuse(wrong_weekday "${header}\n${body}${who}Mon, 20 Dec 2026 12:00:00 +0000\n" "date is wrong")
# The entry's time never leaks into a SOURCE_DATE_EPOCH that the builder set, nor sets one.
set(ENV{SOURCE_DATE_EPOCH} 1234567890)
check(builder_epoch_kept "${header}" "${who}Sun, 20 Dec 2026 12:00:00 +0000" 1.0.0 1797768000 2026-12-20)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "1234567890")
  message(SEND_ERROR "the builder's SOURCE_DATE_EPOCH became '$ENV{SOURCE_DATE_EPOCH}'")
endif()
unset(ENV{SOURCE_DATE_EPOCH})
check(no_builder_epoch "${header}" "${who}Sun, 20 Dec 2026 12:00:00 +0000" 1.0.0 1797768000 2026-12-20)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  message(SEND_ERROR "reading the changelog set SOURCE_DATE_EPOCH to '$ENV{SOURCE_DATE_EPOCH}'")
endif()

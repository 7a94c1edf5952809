# Every text of the game has its translation in TS (a Qt Linguist file):
# none unfinished, none left over from a text the game no longer has.
#   cmake -DTS=translations/morvanispiel_en.ts -P translations_complete.cmake
file(READ "${TS}" ts)
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"(unfinished|vanished|obsolete)\""
  open "${ts}")
list(LENGTH open count)
if(count GREATER 0)
  string(REPLACE ";" "\n" open "${open}")
  message(FATAL_ERROR "${TS}: ${count} texts without a finished translation:\n${open}")
endif()
string(REGEX MATCHALL "<message" messages "${ts}")
list(LENGTH messages total)
message(STATUS "${TS}: all ${total} texts translated")

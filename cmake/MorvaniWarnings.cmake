# Every target of ours links morvani_warnings: warnings are errors, and Qt's
# strict string and URL habits hold everywhere (no silent conversions between
# bytes and text, no API deprecated up to the Qt we build against).
if(TARGET morvani_warnings)
  return()
endif()
add_library(morvani_warnings INTERFACE)
if(MSVC)
  target_compile_options(morvani_warnings INTERFACE /W4 /WX /utf-8)
else()
  target_compile_options(morvani_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
endif()
target_compile_definitions(morvani_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
if(MORVANI_SANITIZE)
  target_compile_options(morvani_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(morvani_warnings INTERFACE -fsanitize=address,undefined)
endif()

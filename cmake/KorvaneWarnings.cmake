# Shared compiler settings for every Korvane target.
add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra -Wold-style-cast)
if(KORVANE_WERROR)
    target_compile_options(korvane_warnings INTERFACE -Werror)
endif()
target_compile_definitions(korvane_warnings INTERFACE
    QT_NO_FOREACH QT_NO_KEYWORDS)

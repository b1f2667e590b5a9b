# Writes the licence notices of the parts built into the program: for each "Title=path" in NOTICES,
# a heading and the Debian package's copyright file as it stands. Run with cmake -P at build time.
#   -DOUTPUT=<file> -DNOTICES=<Title=path;...>
set(text "Glowmill is built on these parts. Their licence notices follow as their Debian packages give them.\n")
foreach(entry IN LISTS NOTICES)
    string(FIND "${entry}" "=" split)
    string(SUBSTRING "${entry}" 0 ${split} title)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Missing ${path}: run scripts/bootstrap")
    endif()
    file(READ "${path}" notice)
    string(APPEND text "\n\n==== ${title} ====\n\n${notice}")
endforeach()
file(WRITE "${OUTPUT}.part" "${text}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")

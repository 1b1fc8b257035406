# Writes the build stamp of the program into a source file (cmake -DOUT=file
# -P buildstamp.cmake). Run at every build of the program, so a rebuild never
# keeps an older stamp. Date and time come from one instant, in UTC so that
# builds made on machines in different time zones compare right; when
# SOURCE_DATE_EPOCH is set, that instant is the one it names and the build is
# reproducible.
string(TIMESTAMP now "%Y%m%d %H %M %S" UTC)
string(REPLACE " " ";" parts "${now}")
list(GET parts 0 date)
set(seconds 0)
foreach(i 1 2 3)
    list(GET parts ${i} part)
    string(REGEX REPLACE "^0" "" part "${part}")
    if(part STREQUAL "")
        set(part 0)
    endif()
    math(EXPR seconds "${seconds} * 60 + ${part}")
endforeach()
file(WRITE "${OUT}.tmp" "// Made at build time by app/buildstamp.cmake.
#include \"versioncheck.h\"

// The stamp of the executable this file is linked into.
static const bool kStampSet = (setCurrentBuildStamp({${date}, ${seconds}}), true);
")
file(RENAME "${OUT}.tmp" "${OUT}")

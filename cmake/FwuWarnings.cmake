# Warnings for our own targets: fwu_warnings(target)
# FWU_WERROR makes them errors. scripts/test turns it on (through the environment, for every
# tree it configures), so that no warning lands; by hand it is off unless asked for.
if(DEFINED ENV{FWU_WERROR})
    set(FWU_WERROR_DEFAULT $ENV{FWU_WERROR})
else()
    set(FWU_WERROR_DEFAULT OFF)
endif()
option(FWU_WERROR "Treat warnings in our own targets as errors" ${FWU_WERROR_DEFAULT})

function(fwu_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(FWU_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

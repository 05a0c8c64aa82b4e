# Warnings for our own targets only; third-party headers come in as system headers.
function(brenquil_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wimplicit-fallthrough)
  if(BRENQUIL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

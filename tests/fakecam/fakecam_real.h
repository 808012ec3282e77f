/* The libc functions the fake camera stands in for, reached past it: FC_REAL(open)
 * is the next definition of open after this library (normally libc's). Looked up
 * once, on first use, safely from any thread. Relies on dlsym(RTLD_NEXT). */
#pragma once

void *fc_real_symbol(const char *name, void **slot);

#define FC_REAL(name) \
    ({ static void *slot_; (__typeof__(&name))fc_real_symbol(#name, &slot_); })

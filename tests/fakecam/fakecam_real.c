/* Lazy, thread-safe lookup of the functions behind the fake camera's own
 * definitions. Two threads racing on a first use both store the same address. */
#define _GNU_SOURCE
#include "fakecam_real.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void *fc_real_symbol(const char *name, void **slot)
{
    void *fn = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (fn)
        return fn;
    fn = dlsym(RTLD_NEXT, name);
    if (!fn) {
        /* Nothing sensible can follow: say so without calling anything we replace. */
        static const char msg[] = "fakecam: cannot find the real ";
        (void)!write(2, msg, sizeof msg - 1);
        (void)!write(2, name, strlen(name));
        (void)!write(2, "\n", 1);
        abort();
    }
    __atomic_store_n(slot, fn, __ATOMIC_RELEASE);
    return fn;
}

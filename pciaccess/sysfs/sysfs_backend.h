#pragma once
// The sysfs back end (PCIACCESS_BACKEND=sysfs, the default): a real board through the files
// the kernel offers under /sys/bus/pci/devices/<address>/.
// - InitPCIAccess picks the index-th device (0 = the first) whose vendor and device files hold
//   the identifiers, in address order, or the device PCIACCESS_DEVICE names by its address
//   (0000:03:00.0); a disabled one is enabled through its enable file (and disabled again at
//   Close). PCIACCESS_SYSFS_ROOT replaces /sys, for tests.
// - Mmap maps resourceN (N from PCIACCESS_BAR, default 0) shared and read-write; the kernel
//   maps it uncached. It must be a memory BAR of at least 1C010h bytes (the register window
//   and the set-up block). Opening it needs root.
// - ReadWriteConfigSpace goes through the config file; a short transfer is a failure.
// - ReadB ... WriteDW make one access of their width to the mapping.
#include "pciaccess/access_backend.h"

const AccessBackend& sysfsBackend();

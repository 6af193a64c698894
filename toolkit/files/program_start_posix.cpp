/*
 * Gives the start-up call an empty body, so callers need no system check.
 */
#include "toolkit/files/program_start.h"

void GuardProgramStart() {}

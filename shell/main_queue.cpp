/*
 * Defines the main thread's anchor block and message queue, NULLHANDLE until start-up makes them.
 */
#include "shell/main_queue.h"

HAB hab = NULLHANDLE;
HMQ hmq = NULLHANDLE;

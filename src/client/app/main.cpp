// The client program. It reads no arguments: its files live in the per-user
// base folder (client/app/client_files.h).
#include "client/app/platform.h"

int main() { return quarrow::runApp(); }

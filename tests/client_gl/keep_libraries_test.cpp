// The window tests' programs never unload a shared library. The platform
// and the GL driver load libraries of their own and unload them again at
// shutdown, and the leak checker, which runs at exit, cannot see the
// pointers those libraries kept in their own data: it would report every
// one as a leak. Kept loaded, they are seen, and the checker still checks
// every allocation of ours.
extern "C" int dlclose(void*) { return 0; }

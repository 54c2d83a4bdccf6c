// Options of the address sanitizer for the runtime's tests.
//
// The leak checker finds the dynamic TLS blocks of a thread by a guess about
// the C library's layout that goes wrong for some block addresses; it then
// scans a range that isn't memory and crashes after the test has passed
// (seen with the OpenGL drivers' threads). Its tracking of those blocks is
// switched off; the rest of the leak check stays.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

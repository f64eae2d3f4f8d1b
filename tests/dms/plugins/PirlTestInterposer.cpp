// A library loaded into the test process before the plug-in, exporting "Start" globally: the
// plug-in manager must never call it in place of the plug-in's own.
extern "C" {
__attribute__((visibility("default"))) int g_pirlInterposerCalls = 0;
__attribute__((visibility("default"))) int Start(void)
{
    ++g_pirlInterposerCalls;
    return 42;
}
}

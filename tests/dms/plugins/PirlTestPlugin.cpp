// A media-server plug-in for the tests: the six entry points, built in variants (without
// GetSpec, with an Initialize that fails, with texts that fill their fields to the end).
#include <string.h>

#include "PirlDmsPluginManager.h"

extern "C" {

__attribute__((visibility("default"))) int GetPluginInfo(_PIRL_PLUGIN_INFO* info)
{
    info->type = DMS_PLUGIN;
    info->major = 2;
    info->minor = 5;
#ifdef PIRL_TEST_PLUGIN_UNTERMINATED
    memset(info->vendor, 'v', sizeof(info->vendor));
    memset(info->title, 't', sizeof(info->title));
#else
    strcpy(info->vendor, "test vendor");
    strcpy(info->title, "test plugin");
#endif
    return 0;
}

__attribute__((visibility("default"))) int Initialize(const char* baseDir)
{
#ifdef PIRL_TEST_PLUGIN_INIT_RESULT
    (void)baseDir;
    return PIRL_TEST_PLUGIN_INIT_RESULT;
#else
    return baseDir != nullptr ? 0 : 9;
#endif
}

__attribute__((visibility("default"))) int Finalize(void)
{
    return 0;
}
__attribute__((visibility("default"))) int Start(void)
{
    return 0;
}
__attribute__((visibility("default"))) int Stop(void)
{
    return 0;
}

#ifndef PIRL_TEST_PLUGIN_NO_GETSPEC
static char s_spec;
__attribute__((visibility("default"))) IPirlDmsDeviceSpec* GetSpec(void)
{
    return reinterpret_cast<IPirlDmsDeviceSpec*>(&s_spec);
}
#endif
}

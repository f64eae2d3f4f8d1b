// VaskImsDeviceSpec: the base X-AV-Server-Info record and contents root of a device
// specification.
#include "VaskImsDeviceSpec.h"

#include <string.h>

#include "PplConsole.h"
#include "VaskMutex.h"

namespace
{

// The record hands out pointers into these buffers, which live as long as the process, so a
// caller still reading an earlier answer never sees freed memory.
enum { INFO_TEXT_SIZE = 256 };
char g_av[] = "5.0";
char g_cn[] = "Tavo Corporation";
char g_hn[1] = "";
char g_pa[1] = "";
char g_pl[1] = "";
char g_mn[INFO_TEXT_SIZE];
char g_mv[INFO_TEXT_SIZE];
PometDeviceInformation g_serverInfo;

// Rewrites the buffer only when the text changed, so that repeated calls with the same
// specification never write under a reader of the earlier answer.
void copyOrEmpty(char* out, const char* text)
{
    char fresh[INFO_TEXT_SIZE];
    PplSnPrintf(fresh, sizeof fresh, "%s", text != nullptr ? text : "");
    if (strcmp(fresh, out) != 0) {
        memcpy(out, fresh, sizeof fresh);
    }
}

} // namespace

PometDeviceInformation* VaskImsDeviceSpec::GetX_AV_Server_Info()
{
    static VaskMutex mutex;
    const char* name = GetProductName();
    const char* version = GetProductVersion();
    VaskMutexGuard lock(mutex);
    copyOrEmpty(g_mn, name);
    copyOrEmpty(g_mv, version);
    if (g_serverInfo.av != nullptr) {
        return &g_serverInfo;
    }
    g_serverInfo.av = g_av;
    g_serverInfo.hn = g_hn;
    g_serverInfo.cn = g_cn;
    g_serverInfo.mn = g_mn;
    g_serverInfo.mv = g_mv;
    g_serverInfo.pa = g_pa;
    g_serverInfo.pl = g_pl;
    return &g_serverInfo;
}

const char* VaskImsDeviceSpec::GetContentsRoot()
{
    return "";
}

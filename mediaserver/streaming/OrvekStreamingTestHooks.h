// Test seams of the streaming layer: shorter server and upload time-outs, and a connection
// list hidden from the body sender. For tests, fuzz targets and benchmarks only.
#ifndef ORVEK_STREAMING_TEST_HOOKS_H
#define ORVEK_STREAMING_TEST_HOOKS_H

// The receive, send and keep-alive time of servers started from now on (0 restores 5000 ms).
void orvekTestSetServerTimeoutMs(int ms);
int orvekTestServerTimeoutMs();
// What one receive time-out of an upload counts, and the silence that fails it (0 restores
// 5000 and 309999 ms).
void orvekTestSetUploadWait(int stepMs, int limitMs);
int orvekTestUploadWaitStepMs();
int orvekTestUploadWaitLimitMs();
// While set, the body sender finds no connection list.
void orvekTestHideConnectionList(bool hide);
bool orvekTestConnectionListHidden();

#endif

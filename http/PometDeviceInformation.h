// The AV device-information record carried in the X-AV-Client-Info, X-AV-Server-Info and
// X-AV-Physical-Unit-Info header fields. Built and parsed by VaskHttpUtil.
#ifndef POMET_DEVICE_INFORMATION_H
#define POMET_DEVICE_INFORMATION_H

// Seven owned texts (new[]; null when absent). VaskHttpUtil::FreePometDeviceInformation frees them.
struct PometDeviceInformation {
    char* av = nullptr; // version of the information: no double quote, space or semicolon
    char* hn = nullptr; // optional
    char* cn = nullptr; // company name
    char* mn = nullptr; // model name
    char* mv = nullptr; // model version
    char* pa = nullptr; // physical unit, plain text
    char* pl = nullptr; // physical unit, Base64 (preferred over pa when both are read)
};

#endif

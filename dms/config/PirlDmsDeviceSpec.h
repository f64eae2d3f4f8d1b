// The media server's settings, read once at initialisation from the Java object the app
// registers (getStringValue, getIntegerValue, getBooleanValue). A key that cannot be read keeps
// its failure value (null, -1, false); consumers apply their own rules to those. The values
// are read-only afterwards and read by the core's threads without a lock.
#ifndef PIRL_DMS_DEVICE_SPEC_H
#define PIRL_DMS_DEVICE_SPEC_H

#include <jni.h>

#include "PirlDmsPluginManager.h"
#include "PometDeviceInformation.h"

class PirlDmsDeviceSpec
{
  public:
    static const char* const OS_NAME_KEY;
    static const char* const OS_VERSION_KEY;
    static const char* const PRODUCT_NAME_KEY;
    static const char* const PRODUCT_VERSION_KEY;
    static const char* const PRODUCT_COMPANY_KEY;
    static const char* const DOCUMENT_ROOT_KEY;
    static const char* const DESCRIPTION_URL_KEY;
    static const char* const PORT_NUMBER_KEY;
    static const char* const DEFAULT_FRIENDLY_NAME_KEY;
    static const char* const DEFAULT_UDN_FORMAT_KEY;
    static const char* const DEFAULT_NWIF_KEY;
    static const char* const DEFAULT_REG_MODE_AUTO_KEY;
    static const char* const ALLOWED_LIST_MAX_KEY;
    static const char* const DENIED_LIST_MAX_KEY;
    static const char* const PENDING_LIST_MAX_KEY;
    static const char* const XAV_AV_KEY;
    static const char* const XAV_HN_KEY;
    static const char* const XAV_CN_KEY;
    static const char* const XAV_MN_KEY;
    static const char* const XAV_MV_KEY;
    static const char* const XAV_PA_KEY;
    static const char* const XAV_PL_KEY;
    static const char* const STREAMING_PORT_NUMBER_KEY;
    static const char* const DTCP1_PORT_NUMBER_KEY;
    static const char* const DTCP_SUPPORT_KEY;
    static const char* const CONTENTS_ROOT_KEY;
    static const char* const CDS_RESULT_MAX_NUMBER_KEY;

    // The specification object: 0; 10 when one is held already (it is kept), 5 when it cannot
    // be kept, 9 for a null object.
    static int AddJObject(JNIEnv* env, jobject obj);
    static int RemoveJObject(JNIEnv* env); // 0; 10 when none is held

    // The plug-in's specification is not used; the constructor reads every key.
    explicit PirlDmsDeviceSpec(IPirlDmsDeviceSpec* pluginSpec);
    virtual ~PirlDmsDeviceSpec();

    void Initialize();
    void Finalize(); // frees every text

    // One key of the registered object: a new text (delete[]) or null; -1; false.
    static char* GetStringValue(JNIEnv* env, const char* key);
    static int GetIntegerValue(JNIEnv* env, const char* key);
    static bool GetBooleanValue(JNIEnv* env, const char* key);

    // Texts belong to the object (null when not read).
    const char* GetOsName() const { return m_osName; }
    const char* GetOsVersion() const { return m_osVersion; }
    const char* GetProductName() const { return m_productName; }
    const char* GetProductVersion() const { return m_productVersion; }
    const char* GetProductCompany() const { return m_productCompany; }
    const char* GetDocumentRoot() const { return m_documentRoot; }
    const char* GetDescriptionUrl() const { return m_descriptionUrl; }
    int GetPortNumber() const { return m_portNumber; }
    const char* GetDefaultFriendlyName() const { return m_defaultFriendlyName; }
    const char* GetDefaultUdnFormat() const { return m_defaultUdnFormat; }
    const char* GetDefaultNwIf() const { return m_defaultNwIf; }
    bool GetDefaultRegModeAuto() const { return m_defaultRegModeAuto; }
    int GetAllowedListMax() const { return m_allowedListMax; }
    int GetDeniedListMax() const { return m_deniedListMax; }
    int GetPendingListMax() const { return m_pendingListMax; }
    // The seven xav texts (av, hn, cn, mn, mv, pa, pl); the record and its texts stay the
    // object's, callers never free them.
    const PometDeviceInformation* GetPometInfo() const { return &m_pometInfo; }
    int GetStreamingPortNumber() const { return m_streamingPortNumber; }
    int GetDtcp1PortNumber() const { return m_dtcp1PortNumber; }
    bool GetDtcpSupport() const { return m_dtcpSupport; }
    const char* GetContentsRoot() const { return m_contentsRoot; }
    int GetCdsResultMaxNumber() const { return m_cdsResultMaxNumber; }

    PirlDmsDeviceSpec(const PirlDmsDeviceSpec&) = delete;
    PirlDmsDeviceSpec& operator=(const PirlDmsDeviceSpec&) = delete;

  private:
    void SetFailureValues();

    char* m_osName = nullptr;
    char* m_osVersion = nullptr;
    char* m_productName = nullptr;
    char* m_productVersion = nullptr;
    char* m_productCompany = nullptr;
    char* m_documentRoot = nullptr;
    char* m_descriptionUrl = nullptr;
    int m_portNumber = -1;
    char* m_defaultFriendlyName = nullptr;
    char* m_defaultUdnFormat = nullptr;
    char* m_defaultNwIf = nullptr;
    bool m_defaultRegModeAuto = false;
    int m_allowedListMax = -1;
    int m_deniedListMax = -1;
    int m_pendingListMax = -1;
    PometDeviceInformation m_pometInfo;
    int m_streamingPortNumber = -1;
    int m_dtcp1PortNumber = -1;
    bool m_dtcpSupport = false;
    char* m_contentsRoot = nullptr;
    int m_cdsResultMaxNumber = -1;
};

#endif

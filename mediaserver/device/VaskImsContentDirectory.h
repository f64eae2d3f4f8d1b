// The media server's ContentDirectory: Browse, Search, CreateObject and X_GetTrovelInfo run
// through the CDS action objects under the service mutex, and the capabilities and
// SystemUpdateID follow the media database.
#ifndef VASK_IMS_CONTENT_DIRECTORY_H
#define VASK_IMS_CONTENT_DIRECTORY_H

#include <stdint.h>

#include <atomic>

#include "MsDBManager.h"
#include "UpnpAddress.h"
#include "UpnpContentDirectory.h"
#include "VaskImsNwAddress.h"
#include "VaskMutex.h"

class VaskImsCdsActionFactory;

// Lock order: the service mutex (held for a whole action), then the upload list and the
// database. The database's SystemUpdateID callback touches only the state variables, which
// lock themselves, and never this mutex.
class VaskImsContentDirectory : public UpnpContentDirectory
{
  public:
    enum { CAPABILITIES_SIZE = 8192, SORT_OUTPUT_SIZE = 256, UPDATE_ID_SIZE = 16 };

    // Neither is owned. Reads the capabilities and SystemUpdateID into the state variables.
    VaskImsContentDirectory(MsDBManager* db, VaskImsCdsActionFactory* actions);
    // Removes the callback first: a database thread then never reaches a deleted service.
    ~VaskImsContentDirectory() override;
    // Removes the database callback; returns when no call of it runs. The owner calls it before
    // delete, since a call still running during destruction would see the object change type.
    void RemoveCallback();

    // Registers UpdateSUID with the database's common part; the service counts as initialised
    // from then on. 0.
    virtual int Init();

    // Replaces the device's addresses by copies; 2002 when memory runs out (the copies made so
    // far stay).
    int SetIPAddress(const UpnpAddress* addresses, unsigned count);

    int DoBrowse(const char* objectId, UpnpCdsBrowseFlag flag, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override;
    int DoSearch(const char* containerId, const char* searchCriteria, const UpnpMmFilter* filter,
                 uint32_t startingIndex, uint32_t requestedCount, const UpnpCsvString* sortCriteria,
                 UpnpCdsResult** result, uint32_t* numberReturned, uint32_t* totalMatches,
                 uint32_t* updateId) override;
    int DoCreateObject(const char* containerId, const UpnpCdsResult* elements, char** objectId,
                       UpnpCdsResult** result) override;
    int DoX_GetTrovelInfo(const char* trackId, const char* trovelMode, char** genreObjectId,
                          char** artistObjectId, char** albumObjectId, char** yearObjectId,
                          char** moodObjectId, char** trackObjectId, uint32_t* containerIndex,
                          uint32_t* trackIndex, uint32_t* trackCount) override;

    // The database's SystemUpdateID callback; self is the service.
    static void UpdateSUID(unsigned int id, void* self);
    // Sets SystemUpdateID when the text of id differs from its value (an evented change).
    bool setSystemUpdateID(unsigned int id);

    // The accepted criteria, each with its sign, comma-separated in out (size bytes): 0; 709 for
    // a criterion without sign or with a property not in SortCapabilities; 2002 when the
    // capabilities cannot be read.
    int checkSortCriteria(const UpnpCsvString* sortCriteria, unsigned size, char* out);
    bool IsInitialised() const { return m_initialised.load(); }

  private:
    // Browse or Search under the service mutex.
    int runQuery(bool search, const char* id, const char* searchCriteria, UpnpCdsBrowseFlag flag,
                 const UpnpMmFilter* filter, uint32_t startingIndex, uint32_t requestedCount,
                 const UpnpCsvString* sortCriteria, UpnpCdsResult** result, uint32_t* numberReturned,
                 uint32_t* totalMatches, uint32_t* updateId);
    bool getSearchCapabilities(char* buffer, unsigned size);
    bool getSortCapabilities(char* buffer, unsigned size);
    bool getSystemUpdateID(char* buffer, unsigned size);
    void freeAddresses();

    uint32_t m_streamingPort;
    uint32_t m_maxResults;
    VaskMutex m_mutex;
    MsDBManager* m_pDatabase;
    VaskImsCdsActionFactory* m_pActionFactory;
    VaskImsNwAddress* m_addresses; // owned, with their texts; the form the CDS actions take
    uint32_t m_addressCount;
    // Set after the callback was registered, which may already run on a database thread.
    std::atomic<bool> m_initialised;
    bool m_callbackAdded;
    bool m_variablesRead;
};

#endif

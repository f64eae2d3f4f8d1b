// Test doubles of the application's service and CDS action factories: switches that make a
// creator return null, and counters of the objects made and still alive, so a test sees every
// service and action deleted exactly once. Header only.
#ifndef PIRL_TEST_SERVICE_FACTORY_H
#define PIRL_TEST_SERVICE_FACTORY_H

#include <atomic>

#include "PirlTestCdsActions.h"
#include "VaskImsCdsActionFactory.h"
#include "VaskImsCdsSearch.h"
#include "VaskImsCdsX_GetTrovelInfo.h"
#include "VaskImsConnectionManager.h"
#include "VaskImsContentDirectory.h"
#include "VaskImsServiceFactory.h"
#include "VaskImsXScheduledRecording.h"

// Builds services and CDS actions that record their own construction and destruction, so leaks
// show up as a nonzero sum. PirlTestServiceFactory owns the switches and counters and lends them
// to its action factory, which wraps each action in PirlCounted just as the service factory wraps
// each service. Switches are read at the moment of creation, so they must be set before the
// creators run. Alive() then adds up what has not yet been deleted.
struct PirlFactoryCounters {
    std::atomic<int> made{0};
    std::atomic<int> alive{0};
};

// Counts its lives in the counters it was given.
template <typename Base> class PirlCounted : public Base
{
  public:
    // The first argument is the counter pair of this kind; the rest goes unchanged to the
    // constructor of Base.
    template <typename... Args>
    explicit PirlCounted(PirlFactoryCounters& counters, Args&&... args)
        : Base(std::forward<Args>(args)...), m_counters(counters)
    {
        // Runs after Base is complete, so an object whose base constructor throws is not counted.
        ++m_counters.made;
        ++m_counters.alive;
    }
    // The override needs a virtual destructor in Base, which is also what brings a delete through
    // a base pointer here.
    ~PirlCounted() override { --m_counters.alive; }

  private:
    // The destructor still writes to the counters, so they have to outlive the object.
    PirlFactoryCounters& m_counters;
};

// With all switches false, both main services, Browse and Search are made, while scheduled
// recording and X_GetTrovelInfo are not. The "no" switches take a part away and the "with"
// switches add one.
struct PirlServiceSwitches {
    bool noContentDirectory = false;
    bool noConnectionManager = false;
    bool withXsrs = false;
    bool noBrowse = false;
    bool noSearch = false;
    bool withTrovelInfo = false;
};

// One pair for each kind of object, so a test can tell which kind was made or is left over.
struct PirlServiceCounters {
    PirlFactoryCounters cds, cms, xsrs, actions, browse, search, trovel;
};

// Holds references to the owner's switches and counters, not copies, so a switch changed later
// still affects the next creation.
class PirlTestActionFactoryImpl : public VaskImsCdsActionFactory
{
  public:
    PirlTestActionFactoryImpl(VaskImsServiceFactory* owner, const PirlServiceSwitches& switches,
                              PirlServiceCounters& counters)
        : VaskImsCdsActionFactory(owner), m_switches(switches), m_counters(counters)
    {
    }
    VaskImsCdsBrowse* Create_Browse(VaskImsCdsActionFactory* self, MsDBManager* db) override
    {
        return m_switches.noBrowse ? nullptr
                                   : new (std::nothrow)
                                         PirlCounted<PirlTestCdsBrowse>(m_counters.browse, self, db);
    }
    VaskImsCdsSearch* Create_Search(VaskImsCdsActionFactory* self, MsDBManager* db) override
    {
        return m_switches.noSearch ? nullptr
                                   : new (std::nothrow)
                                         PirlCounted<VaskImsCdsSearch>(m_counters.search, self, db);
    }
    VaskImsCdsX_GetTrovelInfo* Create_X_GetTrovelInfo(VaskImsCdsActionFactory* self, MsDBManager* db) override
    {
        return m_switches.withTrovelInfo
                   ? new (std::nothrow) PirlCounted<VaskImsCdsX_GetTrovelInfo>(m_counters.trovel, self, db)
                   : nullptr;
    }

  private:
    const PirlServiceSwitches& m_switches;
    PirlServiceCounters& m_counters;
};

// Makes the action factory, initialises it, then the ContentDirectory, as an application does.
class PirlTestServiceFactory : public VaskImsServiceFactory
{
  public:
    VaskImsContentDirectory* Create_ContentDirectory(MsDBManager* db) override
    {
        // The factory itself is counted in actions; the whole m_counters is passed on as well so
        // that it can count the actions it makes.
        m_pCdsActionFactory = new (std::nothrow)
            PirlCounted<PirlTestActionFactoryImpl>(m_counters.actions, this, m_switches, m_counters);
        // The switch is tested last on purpose: with noContentDirectory the action factory and its
        // actions already exist when null is returned, so their clean-up after a failed creation
        // can be checked.
        if (m_pCdsActionFactory == nullptr || m_pCdsActionFactory->Initialize(db) != 0 ||
            m_switches.noContentDirectory) {
            return nullptr;
        }
        return new (std::nothrow)
            PirlCounted<VaskImsContentDirectory>(m_counters.cds, db, m_pCdsActionFactory);
    }
    VaskImsConnectionManager* Create_ConnectionManager(MsDBManager* db) override
    {
        return m_switches.noConnectionManager ? nullptr
                                              : new (std::nothrow)
                                                    PirlCounted<VaskImsConnectionManager>(m_counters.cms, db);
    }
    VaskImsXScheduledRecording* Create_XScheduledRecording() override
    {
        return m_switches.withXsrs ? new (std::nothrow)
                                         PirlCounted<VaskImsXScheduledRecording>(m_counters.xsrs)
                                   : nullptr;
    }
    // Zero when every object made is gone again.
    int Alive() const
    {
        // Only alive is summed; made keeps growing and shows whether anything was created at all.
        return m_counters.cds.alive + m_counters.cms.alive + m_counters.xsrs.alive +
               m_counters.actions.alive + m_counters.browse.alive + m_counters.search.alive +
               m_counters.trovel.alive;
    }

    // Public so that tests can set them directly before the creators run.
    PirlServiceSwitches m_switches;
    PirlServiceCounters m_counters;
};

#endif

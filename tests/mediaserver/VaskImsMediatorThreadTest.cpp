// The upload mediator under real threads: the auto-delete thread ages registrations while
// CreateObject and streaming threads send their actions, with the lock order checked.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PirlFakeClock.h"
#include "PirlScriptedMsDb.h"
#include "PirlTestMediator.h"
#include "PirlTestWait.h"
#include "VaskImsMediatorCdsInterface.h"
#include "VaskImsMediatorFacade.h"
#include "VaskImsMediatorStreamingInterface.h"

TEST(MediatorThreadTest, AgeingRunsBesideStreamingActions)
{
    PirlFakeClock clock(PirlFakeClock::kTickClock, 5000, 0);
    PirlScriptedMsDb db;
    PirlTestMediatorAction action;
    action.SetDb(&db);
    PirlTestMediatorFactory factory(&action);
    ASSERT_EQ(0, factory.Initialize());
    VaskImsMediatorFacade* facade = VaskImsMediatorFacade::GetInstance();
    ASSERT_EQ(0, facade->StartServer());
    VaskImsMediatorClient* client = facade->GetClient();

    std::atomic<bool> stop{false};
    std::atomic<int> completed{0};
    PirlRunWithin(30000, "mediator threads", [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                VaskImsMediatorCdsInterface cds(client);
                VaskImsMediatorStreamingInterface streaming(client);
                for (int i = 0; !stop.load(); ++i) {
                    std::string importPath = "/dlna/upload/t" + std::to_string(t) + "_" + std::to_string(i);
                    std::string file = "/tmp" + importPath;
                    PirlTestRegistObject object;
                    PirlSetText(object.m_importPath, importPath);
                    unsigned char id[MDB_TEXT_SIZE];
                    db.CreateUploadObject(&object, nullptr, &id, nullptr);
                    if (cds.SetCreateObjectInfo(importPath.c_str(), importPath.c_str(), file.c_str(),
                                                nullptr) != 0)
                        continue; // full, or aged meanwhile
                    if (!streaming.IsValidImportUri(file.c_str()) || streaming.StartUpload(file.c_str()) != 0)
                        continue; // aged out before the POST
                    if (i % 2 == 0) {
                        streaming.UploadFailed(file.c_str()); // the file never existed
                    } else if (streaming.UploadSucceeded(file.c_str(), i) == 0) {
                        completed++;
                    } else {
                        streaming.UploadFailed(file.c_str());
                    }
                }
            });
        }
        // Registrations age while the threads work: the clock jumps past the expiry.
        int64_t until = PirlNowMs() + 2500;
        while (PirlNowMs() < until) {
            clock.AdvanceMs(36000);
            factory.Server()->AgeRecords();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop = true;
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(0, facade->StopServer());
    });
    // Whatever aged or failed is gone; only what is still registered or started remains.
    EXPECT_LE(factory.GetUploadList()->GetCount(), 10u);
    EXPECT_GT(completed.load(), 0);
    EXPECT_GT(db.Calls("RemoveObject"), 0);
    EXPECT_EQ(0, action.m_records.load());
}

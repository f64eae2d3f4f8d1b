// VaskTimerTask: the due time, the callbacks and the fixed-rate period of one timer task.
#include "VaskTimerTask.h"

#include "VaskStatus.h"

// Period -1 marks a task that runs once; with both callbacks null, Execute and Cancel do nothing.
VaskTimerTask::VaskTimerTask()
    : due_{0, 0}, handler_(nullptr), arg_(nullptr), period_(-1), cancelHandler_(nullptr)
{
}

VaskTimerTask::VaskTimerTask(const PplTime& due, VaskTimerCallback handler, void* arg,
                             VaskTimerCallback cancelHandler)
    : due_(due), handler_(handler), arg_(arg), period_(-1), cancelHandler_(cancelHandler)
{
}

int VaskTimerTask::Update()
{
    if (period_ < 1) {
        return VASK_ERR_FAILURE;
    }
    // Counts from the previous due time, not from now, so lateness does not add up: due 10.000 s
    // with period 250 becomes 10.250 even if the handler ran at 10.040.
    PplTimeAddMSec(&due_, static_cast<unsigned int>(period_));
    return VASK_OK;
}

void VaskTimerTask::Execute(PplTime const& time) const
{
    if (handler_ != nullptr) {
        handler_(arg_, time);
    }
}

void VaskTimerTask::Cancel(PplTime const& time) const
{
    if (cancelHandler_ != nullptr) {
        cancelHandler_(arg_, time);
    }
}

// Update leaves these three values alone, so a periodic task still matches after its due time
// moved.
bool VaskTimerTask::operator==(const VaskTimerTask& other) const
{
    return handler_ == other.handler_ && arg_ == other.arg_ && cancelHandler_ == other.cancelHandler_;
}

int VaskTimerTask::CompareTo(const VaskTimerTask& other) const
{
    return PplTimeCmp(&due_, &other.due_);
}

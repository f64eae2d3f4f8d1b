// One entry of a timer's queue: a small value record copied freely, ordered by due time.
#ifndef VASK_TIMER_TASK_H
#define VASK_TIMER_TASK_H

#include <stdint.h>

#include "PplTime.h"
#include "VaskComparatorT.h"
#include "VaskTimer.h"

class VaskTimerTask
{
  public:
    VaskTimerTask();
    // Period -1: runs once.
    VaskTimerTask(const PplTime& due, VaskTimerCallback handler, void* arg, VaskTimerCallback cancelHandler);
    VaskTimerTask(const VaskTimerTask&) = default;
    VaskTimerTask& operator=(const VaskTimerTask&) = default;

    // Advances the due time by one period (fixed rate): VASK_ERR_FAILURE, unchanged, when
    // the period is below 1.
    int Update();
    void SetPeriod(int periodMs) { period_ = periodMs; }
    int GetPeriod() const { return period_; }
    const PplTime& GetDueTime() const { return due_; }

    void Execute(PplTime const& time) const; // handler(arg, time)
    void Cancel(PplTime const& time) const;  // cancelHandler(arg, time) when set

    // Equal when handler, argument and cancel handler are; due time and period are ignored.
    bool operator==(const VaskTimerTask& other) const;
    int CompareTo(const VaskTimerTask& other) const; // by due time; only the sign counts

  private:
    PplTime due_;
    VaskTimerCallback handler_;
    void* arg_;
    int32_t period_;
    VaskTimerCallback cancelHandler_;
};

class VaskTimerTaskComparator : public VaskComparatorT<VaskTimerTask>
{
  public:
    int Compare(const VaskTimerTask& a, const VaskTimerTask& b) override { return a.CompareTo(b); }
};

#endif

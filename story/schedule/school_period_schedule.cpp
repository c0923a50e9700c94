#include "story/schedule/school_period_schedule.h"

int32_t CSchoolPeriodSchedule::s_dayCounter = 0;
int32_t CSchoolPeriodSchedule::s_current = 0;

void CSchoolPeriodSchedule::Reset() {
  s_current = 0;
  s_dayCounter = 0;
}

#include "gameplay/chapter_info.h"

#include "platform/call_record.h"

int32_t CChapterInfo::s_season = 0;
void CChapterInfo::SetChapter(int) { plat::RecordCall("CChapterInfo::SetChapter"); }

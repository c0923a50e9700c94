/*
 * Init only records its own name as a call made.
 */
#include "world/entities/matrix_link_list.h"

#include "platform/call_record.h"

void CMatrixLinkList::Init() { plat::RecordCall("CMatrixLinkList::Init"); }

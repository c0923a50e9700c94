#pragma once
// Stands in for the credit lines until they are built: records each draw.

void RenderCreditLines();

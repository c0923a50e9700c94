/*
 * Declares the functions through which scripts drive minigames and lessons. They share the shape
 * of a Lua C function: arguments come from the state, and the returned int says how many results
 * were pushed. The framework commands work on one current minigame, which a script creates,
 * starts, asks about, ends and destroys, and the English and chemistry commands reach their lesson
 * through that same minigame. A script function handed to a lesson is wrapped by
 * StoreLessonTrigger and must be let go through ReleaseLessonCallback.
 */
#pragma once
// The minigame framework's commands and the lessons' (English, chemistry,
// maths, music and art).
extern "C" {
#include <lua.h>
}

#include "minigames/classes/class_english.h"

// The lessons' trigger: the script function of argument `arg` held as a
// callback the lesson calls and lets go; false (nothing held) when it is none.
bool StoreLessonTrigger(lua_State* L, int arg, MinigameCallback* out);
// Lets go of a script function a lesson held (a callback's `release`).
void ReleaseLessonCallback(void* data);

// Takes the name of the kind and a boolean; true also starts the minigame at once, so no separate
// MinigameStart is needed.
int ScriptCmd_MinigameCreate(lua_State* L);
// Takes an optional boolean that counts as true when left out.
int ScriptCmd_MinigameDestroy(lua_State* L);
int ScriptCmd_MinigameStart(lua_State* L);
int ScriptCmd_MinigameEnd(lua_State* L);
// True as soon as a minigame exists, even before it is started; MinigameIsActive is the one to ask
// whether it is running.
int ScriptCmd_MinigameIsReady(lua_State* L);
int ScriptCmd_MinigameIsActive(lua_State* L);
// False when there is no current minigame, so read it before destroying the one in question.
int ScriptCmd_MinigameIsSuccess(lua_State* L);
int ScriptCmd_MinigameEnableHUD(lua_State* L);
int ScriptCmd_MinigameSetElapsedGameTime(lua_State* L);
// Takes two integers and an optional string.
int ScriptCmd_MinigameSetGrades(lua_State* L);
int ScriptCmd_MinigameIsShowingGrades(lua_State* L);
int ScriptCmd_MinigameSetAnnouncement(lua_State* L);
// Takes two strings and a boolean, then an optional whole number and an optional string. The
// chapter crest is loaded after the message is set.
int ScriptCmd_MinigameSetChapterCompletion(lua_State* L);
int ScriptCmd_MinigameSetCompletion(lua_State* L);
int ScriptCmd_MinigameAddCompletionMsg(lua_State* L);
// Takes the errand number, a string and a boolean, then an optional whole number, an optional
// string and another optional whole number.
int ScriptCmd_MinigameSetErrandCompletion(lua_State* L);
int ScriptCmd_MinigameGetErrandCompletion(lua_State* L);
int ScriptCmd_MinigameIsShowingCompletion(lua_State* L);
int ScriptCmd_MinigameIsFadingCompletion(lua_State* L);
int ScriptCmd_MinigameHoldCompletion(lua_State* L);
int ScriptCmd_MinigameReleaseCompletion(lua_State* L);
int ScriptCmd_MinigameSetUberCompletion(lua_State* L);
int ScriptCmd_MinigameIsHighScore(lua_State* L);
// Takes the game, the score and a key for the initials. The result is -1 when the game is out of
// range.
int ScriptCmd_MinigameSetHighScoreFromID(lua_State* L);
int ScriptCmd_MinigameSetHighScoreFromASCII(lua_State* L);
// Takes the game and a position from 0 to 4. The result is 0 when either is out of range, which a
// script cannot tell from a stored score of 0.
int ScriptCmd_MinigameGetHighScore(lua_State* L);
// Takes the game and a key for the initials, with no score between them as there is in
// MinigameSetHighScoreFromID.
int ScriptCmd_MinigameHasTopScore(lua_State* L);
int ScriptCmd_ClassEnglishSetTimer(lua_State* L);
int ScriptCmd_ClassEnglishSetWarnTime(lua_State* L);
// Takes the time first and the function second. If the second is not a function, no trigger is
// set.
int ScriptCmd_ClassEnglishSetTrigFunc(lua_State* L);
int ScriptCmd_ClassEnglishSetPenaltyTime(lua_State* L);
int ScriptCmd_ClassEnglishSetMinScore(lua_State* L);
int ScriptCmd_ClassEnglishGetScorePercentage(lua_State* L);
// Sets the share needed to pass, as a whole percentage; it does not change the score that
// GetScorePercentage reports.
int ScriptCmd_ClassEnglishSetScorePercentage(lua_State* L);
// Also adds the message to a maths lesson when that is the current minigame.
int ScriptCmd_ClassEnglishSetScoreMsg(lua_State* L);
int ScriptCmd_ClassEnglishGetLastSubmittedWord(lua_State* L);
int ScriptCmd_ClassEnglishGetLastSubmittedWordLength(lua_State* L);
// Asking uses up the answer, as with the four commands after it. A script that needs the answer
// twice has to keep it in a variable.
int ScriptCmd_ClassEnglishWordWasValid(lua_State* L);
int ScriptCmd_ClassEnglishWordWasNotValid(lua_State* L);
int ScriptCmd_ClassEnglishWordWasDuplicate(lua_State* L);
int ScriptCmd_ClassEnglishWordWasNaughty(lua_State* L);
int ScriptCmd_ClassEnglishWordWasTooShort(lua_State* L);
// Takes levels 1 to 5, pulling others to the nearest end, and also sets the level of a maths
// lesson.
int ScriptCmd_ClassEnglishSetLevel(lua_State* L);
int ScriptCmd_ClassChemAddAction(lua_State* L);
// Takes a sequence from 0 to 4, and the game must have been started first.
int ScriptCmd_ClassChemStartSeq(lua_State* L);
int ScriptCmd_ClassChemGetActionJustStarted(lua_State* L);
int ScriptCmd_ClassChemGetActionJustFinished(lua_State* L);
int ScriptCmd_ClassChemGetActionJustFailed(lua_State* L);
int ScriptCmd_ClassChemGetLastAction(lua_State* L);
int ScriptCmd_ClassChemGetPerformance(lua_State* L);
int ScriptCmd_ClassChemSetActiveActions(lua_State* L);
int ScriptCmd_ClassChemSetSpeedScale(lua_State* L);
int ScriptCmd_ClassChemSetPixPerSec(lua_State* L);
int ScriptCmd_ClassChemSetScrollyVisible(lua_State* L);
// Passing true also makes the timeline visible; passing false does not hide it.
int ScriptCmd_ClassChemSetScrollyOnly(lua_State* L);
int ScriptCmd_ClassChemSetGameType(lua_State* L);

// The maths lesson.
int ScriptCmd_ClassMathAnswerGiven(lua_State* L);
int ScriptCmd_ClassMathBothInvalid(lua_State* L);
int ScriptCmd_ClassMathValidAnswer(lua_State* L);
int ScriptCmd_ClassMathInvalidAnswer(lua_State* L);
int ScriptCmd_ClassMathSetTimer(lua_State* L);
int ScriptCmd_ClassMathSetWarnTime(lua_State* L);
int ScriptCmd_ClassMathSetTrigFunc(lua_State* L);
int ScriptCmd_ClassMathSubtractTime(lua_State* L);
int ScriptCmd_ClassMathSetNumQuestions(lua_State* L);
int ScriptCmd_ClassMathSetScorePercentage(lua_State* L);
int ScriptCmd_ClassMathGetScorePercentage(lua_State* L);
int ScriptCmd_ClassMathGetScore(lua_State* L);
// ClassEnglishSetScoreMsg reaches the maths lesson too, so both names lead to its messages.
int ScriptCmd_ClassMathSetScoreMsg(lua_State* L);
int ScriptCmd_ClassMathSetGameType(lua_State* L);
int ScriptCmd_ClassMathSetLevel(lua_State* L);
int ScriptCmd_ClassMathFinished(lua_State* L);
int ScriptCmd_ClassMathSetEquation(lua_State* L);
int ScriptCmd_ClassMathSetHighest(lua_State* L);
int ScriptCmd_ClassMathSetLowest(lua_State* L);
int ScriptCmd_ClassMathSetDifference(lua_State* L);
int ScriptCmd_ClassMathSetTriangles(lua_State* L);
int ScriptCmd_ClassMathSetTallest(lua_State* L);
int ScriptCmd_ClassMathSetShortest(lua_State* L);
int ScriptCmd_ClassMathSetFastest(lua_State* L);
int ScriptCmd_ClassMathSetSlowest(lua_State* L);
int ScriptCmd_ClassMathSetFattest(lua_State* L);
int ScriptCmd_ClassMathSetThinnest(lua_State* L);
int ScriptCmd_ClassMathSetSquares(lua_State* L);
int ScriptCmd_ClassMathSetCircles(lua_State* L);

// The music lesson.
int ScriptCmd_ClassMusicSetPlayers(lua_State* L);
int ScriptCmd_ClassMusicSetSong(lua_State* L);
int ScriptCmd_ClassMusicInstrument(lua_State* L);
int ScriptCmd_ClassMusicStartSeq(lua_State* L);
int ScriptCmd_ClassMusicFeedbackCallback(lua_State* L);
int ScriptCmd_ClassMusicGetWinner(lua_State* L);
int ScriptCmd_MGCA_SetLocaleStringKey(lua_State* L);
int ScriptCmd_MGCA_SetTextureBank(lua_State* L);
int ScriptCmd_MGCA_SetCompletionThreshold(lua_State* L);
int ScriptCmd_MGCA_SetPlayerSpeed(lua_State* L);
int ScriptCmd_MGCA_SetPathSpeedupFactor(lua_State* L);
int ScriptCmd_MGCA_SetEnemySpeed(lua_State* L);
int ScriptCmd_MGCA_SetEnemyInitialPeriod(lua_State* L);
int ScriptCmd_MGCA_SetEnemyPeriod(lua_State* L);
int ScriptCmd_MGCA_SetEnemyInstanceMax(lua_State* L);
int ScriptCmd_MGCA_SetEnemyTotalMax(lua_State* L);
int ScriptCmd_MGCA_SetEnemyCompletionSpawnThreshold(lua_State* L);
int ScriptCmd_MGCA_SetExploderTimeOut(lua_State* L);
int ScriptCmd_MGCA_SetExploderDebrisCount(lua_State* L);
int ScriptCmd_MGCA_SetExploderDebrisSpeed(lua_State* L);
int ScriptCmd_MGCA_PreInstanceEnemy(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpSpeed(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpInitialPeriod(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpPeriod(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpInstanceMax(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpTotalMax(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpCompletionSpawnThreshold(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpDuration(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpSpeedBoostFactor(lua_State* L);
int ScriptCmd_MGCA_SetPowerUpFreezeFactor(lua_State* L);
// The doubled "Set" is part of the name, and the definition must spell it the same way or the
// program will not link.
int ScriptCmd_MGCA_SetSetPowerUpClearRadius(lua_State* L);
int ScriptCmd_MGCA_PreInstancePowerUp(lua_State* L);
int ScriptCmd_MGCA_SetLevelTimeout(lua_State* L);
int ScriptCmd_MGCA_SetLives(lua_State* L);
int ScriptCmd_MGCA_GetLives(lua_State* L);
int ScriptCmd_MGCA_SetDeckResolution(lua_State* L);
int ScriptCmd_MGCA_GetFailureCode(lua_State* L);

// The geography lesson.
int ScriptCmd_ClassGeographyValidOperation(lua_State* L);
int ScriptCmd_ClassGeographyInvalidOperation(lua_State* L);
int ScriptCmd_ClassGeographySetTimer(lua_State* L);
int ScriptCmd_ClassGeographySetWarnTime(lua_State* L);
int ScriptCmd_ClassGeographySetTrigFunc(lua_State* L);
int ScriptCmd_ClassGeographySubtractTime(lua_State* L);
int ScriptCmd_ClassGeographyGetScorePercentage(lua_State* L);
int ScriptCmd_ClassGeographySetScorePercentage(lua_State* L);
int ScriptCmd_ClassGeographySetScoreMsg(lua_State* L);
int ScriptCmd_ClassGeographySetLevel(lua_State* L);
int ScriptCmd_ClassGeographySuccess(lua_State* L);

// The biology lesson.
int ScriptCmd_ClassBiologyValidOperation(lua_State* L);
int ScriptCmd_ClassBiologyInvalidOperation(lua_State* L);
int ScriptCmd_ClassBiologySetTimer(lua_State* L);
int ScriptCmd_ClassBiologySetWarnTime(lua_State* L);
int ScriptCmd_ClassBiologySetTrigFunc(lua_State* L);
int ScriptCmd_ClassBiologySubtractTime(lua_State* L);
int ScriptCmd_ClassBiologyGetScorePercentage(lua_State* L);
int ScriptCmd_ClassBiologySetScorePercentage(lua_State* L);
int ScriptCmd_ClassBiologySetAnimal(lua_State* L);
int ScriptCmd_ClassBiologySuccess(lua_State* L);
int ScriptCmd_ClassBiologySetGameType(lua_State* L);
int ScriptCmd_ClassBiologyIsBadMove(lua_State* L);
int ScriptCmd_ClassBiologyIsGrossOut(lua_State* L);
int ScriptCmd_ClassBiologyResetBadMove(lua_State* L);
int ScriptCmd_ClassBiologyResetGrossOut(lua_State* L);

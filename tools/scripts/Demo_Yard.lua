-- The demo's yard mission: a new student made for the mission walks to the
-- yard's goal point, a blip on the radar, while its objective shows on the
-- HUD and in the tutorial hint. When it arrives in
-- time a blip plays; the script camera then holds one shot of the goal for
-- the demo's script-shot row, hands the view back to the player, and the
-- mission is passed. Otherwise it fails. A 30-second countdown shows while
-- the student walks. The "count" thread counts the frames
-- it runs in saved value 2.
local frames = 0
local student = -1
local goal = { x = -5, y = 10, z = 1 }
local bin = { model = "demo_bin", x = -45, y = -12, z = 0 }
local binOpenFrames = 30
-- The shot's frames as the count thread sees them: it runs one frame
-- behind the mission row's start, so the shot spans the script-shot row.
local shotFrom = 39
local shotUntil = 131

function MissionSetup()
end

function count()
  while Alive do
    Wait(0)
    frames = frames + 1
    PlayerSetScriptSavedData(2, frames)
  end
end

-- The bin stands open while the student walks, then goes back to its idle
-- rest for the props that come later. An area change can unload the yard,
-- bin and all; its handle is then stale and the closing does nothing.
function openBin()
  local handle, kind = PAnimGetPoolIndex(bin.model, bin.x, bin.y, bin.z, 1.0)
  if handle < 0 then
    return
  end
  PAnimOpenDoor(handle, kind)
  for i = 1, binOpenFrames do
    Wait(0)
  end
  PAnimCloseDoor(handle, kind)
  PAnimReset(handle, kind)
end

local function Arrived()
  local found = { PedFindInAreaXYZ(goal.x, goal.y, goal.z, 1.0) }
  for i = 2, #found do
    if found[i] == student then
      return true
    end
  end
  return false
end

function main()
  CreateThread("count")
  student = PedCreateXYZ(-1, -9, 10, 1)
  PedMoveToPoint(student, 1, POINTLIST["DemoWalkGoal"], 1)
  -- The student is sturdier than most and carries some change, keeps clear
  -- of fights and likes the player; the player is paid up front.
  PedSetHealth(student, 150)
  PedSetMoney(student, 500)
  PedSetFlag(student, 19, true)
  PedSetPedToTypeAttitude(student, 13, 3)
  PlayerAddMoney(100)
  MissionObjectiveAdd("DEMO_OBJ_WALK")
  -- The student carries a blip while it walks and a hint names the task.
  local blip = AddBlipForChar(student, 0, 4)
  TutorialShowMessage("DEMO_OBJ_WALK", 300)
  -- A coin waits beside the goal until the student gets there, and the bin
  -- across the yard stands open meanwhile.
  local coin = ObjectCreateXYZ("demo_coin", goal.x, goal.y + 1, goal.z)
  CreateThread("openBin")
  -- The clock is set while paused to the time it shows: setting it back
  -- from any other time would pass a whole day.
  local hour, minute = ClockGet()
  PauseGameClock()
  ClockSet(hour, minute)
  UnpauseGameClock()
  MissionTimerStart(30)
  TextPrintBig("DEMO_OBJ_WALK", 3, 1)
  local waited = 0
  while waited < 3000 and not Arrived() do
    Wait(100)
    waited = waited + 100
  end
  ObjectDelete(coin)
  if Arrived() then
    SoundPlay2D("DemoBlip")
    while frames < shotFrom do
      Wait(0)
    end
    CameraSetXYZ(-7, 4, 3, goal.x, goal.y, goal.z)
    while frames < shotUntil do
      Wait(0)
    end
    CameraReturnToPlayer()
    BlipRemove(blip)
    MissionSucceed(false, false, false)
  else
    MissionFail(false, false)
  end
end

function MissionCleanup()
end

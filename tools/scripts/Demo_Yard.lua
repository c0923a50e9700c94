-- The demo's yard mission: a new student made for the mission walks to the
-- yard's goal point while its objective shows on the HUD. When it arrives in
-- time a blip plays and the mission is passed; otherwise it fails. The
-- "count" thread counts the frames it runs in saved value 2.
local frames = 0
local student = -1
local goal = { x = -5, y = 10, z = 1 }

function MissionSetup()
end

function count()
  while Alive do
    Wait(0)
    frames = frames + 1
    PlayerSetScriptSavedData(2, frames)
  end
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
  MissionObjectiveAdd("DEMO_OBJ_WALK")
  TextPrintBig("DEMO_OBJ_WALK", 3, 1)
  local waited = 0
  while waited < 3000 and not Arrived() do
    Wait(100)
    waited = waited + 100
  end
  if Arrived() then
    SoundPlay2D("DemoBlip")
    MissionSucceed(false, false, false)
  else
    MissionFail(false, false)
  end
end

function MissionCleanup()
end

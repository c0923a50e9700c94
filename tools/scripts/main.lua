-- The demo's main script: counts the frames on which game time moved on,
-- and every 100 ms of game time notes how many it has seen. Half a second
-- in, it unlocks and opens the yard's door.
local frames = 0

function gamemain()
  CreateThread("tick")
  CreateThread("door")
  while Alive do
    Wait(100)
    PlayerSetScriptSavedData(0, frames)
  end
end

function tick()
  while Alive do
    Wait(0)
    frames = frames + 1
  end
end

function door()
  Wait(500)
  AreaSetDoorLocked("DemoDoor", false)
  AreaSetDoorOpen("DemoDoor", true)
end

-- A loaded game: the player goes back to where it was saved, facing as it was.
function F_HandleLoadGame()
  if SystemShouldMovePlayer() then
    local x, y, z, heading = SystemGetSavedPositionInformation()
    PlayerSetPosSimple(x, y, z)
    PlayerFaceHeadingNow(heading)
    SystemResetShouldMovePlayer()
  end
end

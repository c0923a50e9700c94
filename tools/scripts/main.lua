-- The demo's main script: counts the frames on which game time moved on,
-- and every 100 ms of game time notes how many it has seen. Half a second
-- in, it unlocks and opens the yard's door; later it runs the weather rows.
local frames = 0

function gamemain()
  CreateThread("tick")
  CreateThread("door")
  CreateThread("weather")
  CreateThread("dress")
  CreateThread("patrol")
  CreateThread("garage")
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

-- The garage north-east of the road loop: its door prop is made with the yard, then the
-- garage is added from the door's trigger and the list of its two spots.
function garage()
  while PAnimGetPoolIndex("BikeGar", 14, 74, 0, 1.0) < 0 do
    Wait(0)
  end
  GarageAdd(TRIGGER["DemoGarage"], POINTLIST["DemoGarageSpots"])
end

-- The player starts in the yard's everyday clothes, built into its model.
function dress()
  ClothingSetPlayer(0, "DM_Head")
  ClothingSetPlayer(1, "DM_Shirt")
  ClothingSetPlayer(4, "DM_Pants")
  ClothingSetPlayer(5, "DM_Shoes")
  ClothingBuildPlayer()
end

-- The yard's patrol path: once the yard row starts (saved value 7) it is
-- patrolled in the lunch period, its ped's vision cone on the radar. The
-- yard row is the lunch break: the lessons before it run the clock past it,
-- so the clock is put back to noon as the row starts.
function patrol()
  while PlayerGetScriptSavedData(7) < 1 do
    Wait(0)
  end
  ClockSet(12, 0)
  AreaInitPatrolPath(PATH["YardPatrol"], 2, 3, 1, true)
  AreaPatrolPathShowVisionCones(true)
end

-- The demo's weather rows: the demo raises saved value 6 to 1 as the rain row
-- starts (six o'clock and heavy rain, splashing round the camera), to 2 a
-- little later (the weather let go, so the rain clears through cloud) and to 3 as the clear row starts (noon and
-- sun at once).
function weather()
  while PlayerGetScriptSavedData(6) < 1 do
    Wait(0)
  end
  ClockSet(18, 0)
  WeatherSet(5)
  while PlayerGetScriptSavedData(6) < 2 do
    Wait(0)
  end
  WeatherRelease()
  while PlayerGetScriptSavedData(6) < 3 do
    Wait(0)
  end
  ClockSet(12, 0)
  WeatherSet(0)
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

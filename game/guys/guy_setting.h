#pragma once
// A guy's speeds and timings, shared by every guy that names the same settings file.

#include "engine/scene/asset.h"

class GuySetting : public engine::Asset {
  public:
    // [Limits, as Fields declares them: speeds and the jump 0..100 (the walking speeds
    // above 0), standUpTime and radarCoolingTime > 0, invincible and lockDistance >= 0]
    float speed = 2.7f;          ///< walking speed, units/s; sprint is 1.5x this
    float speedDrag = 1.7f;      ///< walking speed while carrying, units/s
    float speedRushAt = 4.5f;    ///< units/s; kept for the content, no behaviour reads it
    float jumpHeight = 0.9f;     ///< units, the rush's leap
    float lockDistance = 2;      ///< units; unread, the radar's trigger size is its reach
    float radarCoolingTime = 1;  ///< seconds before the radar returns after becoming Idle
    float strength = 1;          ///< unread: no hit compares strengths
    float standUpTime = 2;       ///< seconds a faint lasts
    float invincible = 3;        ///< seconds of invincibility after the match starts
    float perSpeed = 1;          ///< units/s added to speed by UpdateSpeed
    float perLockDistance = 1;   ///< unread
    float perStrength = 1;       ///< unread

    // Raises speed by one step and returns the new speed.
    float UpdateSpeed();

    void Fields(engine::FieldVisitor& v) override;
};

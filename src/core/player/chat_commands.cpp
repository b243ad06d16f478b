/*
 * Runs a typed command in two stages: the text after the slash is parsed into one variant value,
 * and a visit sends that value to its handler. Parse failures are alternatives of the same
 * variant, so they are answered with a chat reply rather than an error. The handlers change the
 * player, world, client or stats records through the shared context and mostly finish by adding a
 * reply to the history. The full text travels along because the weather command may have to be
 * forwarded to a server as typed.
 */
#include "core/player/chat_commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/inventory.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/spawn_conditions.h"
#include "core/log.h"
#include "core/player/command_reply.h"
#include "core/player/player.h"
#include "core/player/player_actions.h"
#include "core/player/stats.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"

namespace quarrow {

// The size comes from kHelpLineCount: a line too many does not compile, and a line too few leaves
// an empty one that would show as a blank line in the chat.
const std::array<std::string_view, kHelpLineCount> kHelpLines = {
    "Commands:",
    "   help                                          shows this message",
    "   achievement <grant|revoke> <name|everything>  grants or revokes an achievement",
    "   clear                                         empties your inventory, armor and all",
    "   freecam                                       detaches the camera from the player",
    "   fill <x1> <y1> <z1> <x2> <y2> <z2> <id|name>  fills a box of blocks, corner to corner",
    "   fly                                           lets the player fly, free of gravity",
    "   give <id|name> [num]                          gives the player a resource",
    "   kill                                          kills the player",
    "   spawn <mob> [num]                             spawns a mob where you look",
    "   seed <|copy>                                  shows world seed",
    "   time <add|set> <amount>                       adds to or sets the world time (0-24000)",
    "   tp <x> <y> <z>                                teleports player to position in world",
    "   weather <clear|rain|thunder> [duration]       sets the sky, for a while or until it turns",
};

namespace {

constexpr double kSpawnReach = 4.5;

// Joins several lambdas into one object with all their call operators, so std::visit picks the one
// matching the alternative. An alternative that no lambda accepts does not compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets the template arguments be deduced from the lambdas in the braces.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

void reply(ChatCommandContext& c, std::string_view text) { addChatLine(c.history, c.widths, text); }

void replyWith(ChatCommandContext& c, const ChatReply& r) { r.addTo(c.history, c.widths); }

Result<void> toggleFreeCamera(ChatCommandContext& c) {
    FreeCamera& camera = c.actions.client.freeCamera;
    if (camera.on) {
        // The position and angles are left as they are, since switching on again overwrites them.
        camera.on = false;
        reply(c, "Freecam off.");
        return kOk;
    }
    const PlayerEntity& player = c.actions.player;
    camera.on = true;
    // The previous position and angles are set along with the current ones, so nothing remains
    // from an earlier use and the camera starts at rest at the player's eye.
    camera.pos = camera.prevPos = eyePoint(player);
    camera.yaw = camera.prevYaw = player.yaw;
    camera.pitch = camera.prevPitch = player.pitch;
    c.actions.client.dig = DigState{}; // digging in progress stops
    reply(c, "Freecam on. The camera flies, your body stays.");
    return kOk;
}

Result<void> toggleFlying(ChatCommandContext& c) {
    PlayerEntity& player = c.actions.player;
    // Only the flag flips here; the reply is then chosen by the new value.
    player.flying = !player.flying;
    reply(c, player.flying ? "Flying on. Jump to rise, sneak to sink." : "Flying off.");
    return kOk;
}

Result<void> killPlayer(ChatCommandContext& c) {
    PlayerEntity& player = c.actions.player;
    // The remaining health is booked as damage before it is zeroed. With 12 health left this adds
    // 12; in the other order it would add nothing.
    player.damageTakenThisTick += player.health;
    player.health = 0;
    reply(c, kKillReply);
    return kOk;
}

Result<void> clearInventory(ChatCommandContext& c) {
    int64_t n = 0;
    // Every slot is emptied, but only present stacks are counted. Stacks of 64 and 3 with 5 more
    // on the cursor report 72 items.
    auto take = [&n](ItemStack& s) {
        if (s.present) n += s.count;
        s = kEmptyStack;
    };
    for (ItemStack& s : c.actions.player.inventory) take(s);
    // The stack held by the cursor lies outside the inventory and would otherwise survive the
    // command.
    take(c.actions.client.containers.cursor);
    replyWith(c, ChatReply{}.text("Cleared ").signedNumber(n).text(" items"));
    return kOk;
}

// Whether following the parent chain up from i meets t.
bool descendsFrom(uint8_t i, uint8_t t) {
    std::optional<uint8_t> at = achievementTable[i].parent;
    // The step limit ends the walk even if the parent links form a loop. The search starts at the
    // parent, so an achievement does not descend from itself and the caller has to test for that
    // case separately.
    for (size_t guard = 0; at && guard < kAchievementCount; ++guard) {
        if (*at == t) return true;
        at = achievementTable[*at].parent;
    }
    return false;
}

Result<void> changeAchievements(ChatCommandContext& c, const cmd::Achievement& a) {
    int64_t n = 0;
    StatMap* stats = c.actions.stats;
    // Without stats nothing changes, and the reply still comes, with a count of 0.
    if (stats != nullptr) {
        for (uint8_t i = 0; i < kAchievementCount; ++i) {
            // A specific grant passes only the named achievement, as the call below sees to its
            // parents. A specific revoke also passes all that descend from it: in a chain A, B, C
            // with A the root, revoking B takes B and C and leaves A. With no specific one, the
            // whole table passes.
            if (a.specific &&
                (a.mode == AchievementMode::Grant ? i != a.index : i != a.index && !descendsFrom(i, a.index))) {
                continue;
            }
            if (a.mode == AchievementMode::Grant) {
                // One call may grant parents too, so its result is added rather than a plain 1.
                n += grantAchievementWithParents(*stats, c.toast, i, c.nowMs);
            } else if (stats->remove(StatKey::achievement(i))) {
                // Counts only achievements that were really there to remove.
                ++n;
            }
        }
    }
    replyWith(c, ChatReply{}
                     .text(a.mode == AchievementMode::Grant ? "Granted" : "Revoked")
                     .text(" ")
                     .signedNumber(n)
                     .text(" achievements"));
    return kOk;
}

// 64-bit counters: a box reaching the largest coordinate must still end.
Result<void> fillBox(ChatCommandContext& c, const cmd::Fill& f) {
    World& world = c.actions.world;
    uint64_t n = 0;
    for (int64_t y = f.minY; y <= f.maxY; ++y) {
        // Layers outside the world's height are skipped, so a box reaching beyond it fills just
        // the part inside.
        if (!inHeightRange(static_cast<int32_t>(y))) continue;
        for (int64_t x = f.minX; x <= f.maxX; ++x) {
            for (int64_t z = f.minZ; z <= f.maxZ; ++z) {
                const BlockPos p{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
                // A block that already has the wanted id keeps its metadata and is not counted: a
                // box of 10 with 4 such blocks reports 6.
                if (blockIdAt(world, p) == f.block) continue;
                // An error ends the fill at once with no reply, and the blocks set so far stay.
                if (auto r = setBlockAndMetadata(world, p, f.block, 0); !r) return r;
                ++n;
            }
        }
    }
    // This stack exists only to look up the block's display name for the reply.
    const ItemStack block{f.block, false, 0, 1, true};
    addFilledReply(c.history, c.widths, static_cast<uint32_t>(n), stackDisplayName(block));
    return kOk;
}

Result<void> showSeed(ChatCommandContext& c, const cmd::Seed& s) {
    const std::string digits = std::to_string(worldSeedOf(c.actions.world));
    if (!s.copy) {
        reply(c, digits);
        return kOk;
    }
    // A missing clipboard function is treated like a failed copy, so both take the same path
    // below.
    Result<void> copied = c.copyToClipboard ? c.copyToClipboard(digits) : std::unexpected(Error::SdlError);
    if (!copied) {
        logError("the clipboard did not take the seed");
        // The caller gets this one error whatever the cause, and the seed is not shown in the
        // chat.
        return std::unexpected(Error::SdlError);
    }
    replyWith(c, ChatReply{}.text(digits).text(" (Copied to clipboard)"));
    return kOk;
}

Result<void> give(ChatCommandContext& c, const cmd::Give& g) {
    PlayerEntity& player = c.actions.player;
    const ItemStack stack{g.item.id, g.item.isItem, 0, g.count, true};
    // The return value is what did not fit. Given 64 with room for 40, the other 24 are thrown
    // into the world as an item.
    const int rest = addToPlayerInventory(player.inventory, stack);
    if (rest > 0) {
        ItemStack thrown = stack;
        thrown.count = static_cast<uint8_t>(rest);
        dropPlayerItem(c.actions.world.entities, player, thrown, c.actions.world.random);
    }
    // The reply is the same whether or not part of the stack was thrown.
    replyWith(c, ChatReply{}.text("Giving you some ").text(stackDisplayName(stack)));
    return kOk;
}

// Kinds that roll something at creation take the world's random.
bool rollsAtCreation(MobKind kind) {
    return kind == MobKind::Sheep || kind == MobKind::Chicken || kind == MobKind::Slime || kind == MobKind::Wolf ||
           kind == MobKind::Squid;
}

// Where the player looks within reach, on the near side of the face; a snow
// layer is taken itself; the feet when nothing is in reach.
Vec3 spawnPoint(World& world, const PlayerEntity& player) {
    const BlockHit hit = rayTraceBlocks(world, eyePoint(player), lookDirection(player), kSpawnReach, RayBlocks::Visible,
                                        RayLiquids::PassThrough);
    if (!hit.present) return player.base.pos;
    BlockPos p = hit.pos;
    // The chunk is checked before the block is read. For anything but a snow layer, the point
    // moves one block out through the face that was hit, so a hit on the top of a block at y 63
    // gives y 64.
    if (!(chunkAt(world, p) != nullptr && blockIdAt(world, p) == block::kSnowLayer)) {
        p = p.offset(kFaceDx[hit.face], kFaceDy[hit.face], kFaceDz[hit.face]);
    }
    // Centred on the block in x and z, with the feet at its floor.
    return {p.x + 0.5, static_cast<double>(p.y), p.z + 0.5};
}

Result<void> spawnMobs(ChatCommandContext& c, const cmd::Spawn& s) {
    World& world = c.actions.world;
    const MobKind kind = s.mob;
    // Worked out once, so all mobs of one command start at the same point.
    const Vec3 at = spawnPoint(world, c.actions.player);
    for (uint8_t i = 0; i < s.count; ++i) {
        // Kinds that roll nothing get this throwaway generator, so spawning them leaves the
        // sequence of world.random as it was.
        GameRandom fresh{0};
        MobHandle mob = createMob(kind, at, rollsAtCreation(kind) ? world.random : fresh);
        // The id comes from the world's own counter and is set before the mob joins the list.
        mob->base.entityId = world.entities.takeEntityId();
        world.entities.mobs.push_back({std::move(mob)});
    }
    replyWith(c, ChatReply{}.text("Spawning ").signedNumber(s.count).text(" ").text(commandMobName(s.mob)));
    return kOk;
}

// Every pending block tick keeps its remaining delay across a time change.
void shiftScheduledTicks(World& world, int64_t by) {
    // Due ticks are absolute times, so they must move with the clock. At time 100 a tick due at
    // 110 has 10 to go; setting the time to 5000 shifts it by 4900 to 5010, still 10 away. The
    // ticks are copied out first because the queue is cleared before they are pushed back.
    std::vector<ScheduledTick> ticks = world.scheduledTicks.inRunOrder();
    world.scheduledTicks.clear();
    for (ScheduledTick t : ticks) {
        t.dueTick += by;
        world.scheduledTicks.push(t); // in run order, so ties keep their order
    }
}

Result<void> changeTime(ChatCommandContext& c, const cmd::Time& t) {
    World& world = c.actions.world;
    if (t.mode == TimeMode::Set) {
        // This has to come before the clock is set, since the shift is the difference from the old
        // time.
        shiftScheduledTicks(world, t.amount - world.time);
        world.time = t.amount;
        replyWith(c, ChatReply{}.text("Set time to ").signedNumber(t.amount));
    } else {
        shiftScheduledTicks(world, t.amount);
        world.time += t.amount;
        addTimeAddedReply(c.history, c.widths, t.amount);
    }
    return kOk;
}

Result<void> teleport(ChatCommandContext& c, const cmd::Tp& t) {
    // Only the position is written; the rest of the player's record stays as it was, and no reply
    // is added.
    c.actions.player.base.pos = {t.x, t.y, t.z};
    return kOk;
}

Result<void> setWeather(ChatCommandContext& c, const cmd::Weather& w, std::string_view text) {
    if (c.connection != ChatConnection::None) {
        // While connecting, or with no way to send, the command ends quietly and the local sky is
        // left alone.
        if (c.connection != ChatConnection::Playing || !c.sendChat) return kOk;
        return c.sendChat(text); // the server decides and answers
    }
    World& world = c.actions.world;
    // Only the overworld's weather can be set, so any other dimension gets a reply and no change.
    if (world.dimension != Dimension::Overworld) {
        addNoSkyReply(c.history, c.widths);
        return kOk;
    }
    // Thunder sets both flags, rain only the first, and clear neither, so plain rain also ends a
    // running thunderstorm.
    world.raining = w.kind != WeatherKind::Clear;
    world.thundering = w.kind == WeatherKind::Thunder;
    // Both timers get the same value, and a command without a duration sets them to 0.
    world.rainTimer = world.thunderTimer = w.duration.value_or(0);
    addWeatherSetReply(c.history, c.widths, weatherWord(w.kind));
    return kOk;
}

} // namespace

Result<void> runChatCommand(ChatCommandContext& context, std::string_view text) {
    // Text without a leading slash is no command and is ignored without a reply.
    if (!text.starts_with('/')) return kOk;
    const std::string_view afterSlash = text.substr(1);
    // The parser gets the text without its slash, while the handlers get the whole of it.
    return executeChatCommand(context, parseChatCommand(afterSlash), text);
}

Result<void> executeChatCommand(ChatCommandContext& c, const ParsedCommand& command, std::string_view text) {
    // Every lambda must return the same Result type for the visit to compile, which is why those
    // ending in kOk spell it out.
    return std::visit(Overloaded{
                          [](const cmd::None&) -> Result<void> { return kOk; },
                          [&](const cmd::Help&) -> Result<void> {
                              // Added from top to bottom, so the last help line ends up as the
                              // newest in the history.
                              for (std::string_view line : kHelpLines) reply(c, line);
                              return kOk;
                          },
                          [&](const cmd::Freecam&) { return toggleFreeCamera(c); },
                          [&](const cmd::Fly&) { return toggleFlying(c); },
                          [&](const cmd::Kill&) { return killPlayer(c); },
                          [&](const cmd::Clear&) { return clearInventory(c); },
                          [&](const cmd::Achievement& a) { return changeAchievements(c, a); },
                          [&](const cmd::Fill& f) { return fillBox(c, f); },
                          [&](const cmd::Seed& s) { return showSeed(c, s); },
                          [&](const cmd::Give& g) { return give(c, g); },
                          [&](const cmd::Spawn& s) { return spawnMobs(c, s); },
                          [&](const cmd::Time& t) { return changeTime(c, t); },
                          [&](const cmd::Tp& t) { return teleport(c, t); },
                          [&](const cmd::Weather& w) { return setWeather(c, w, text); },
                          [&](const cmd::NoItemWithId& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("There's no item with id ").unsignedNumber(e.id));
                              return kOk;
                          },
                          [&](const cmd::NoItemNamed& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("There's no item with id ").text(e.word));
                              return kOk;
                          },
                          [&](const cmd::NoBlockNamed& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("There's no block called ").text(e.word));
                              return kOk;
                          },
                          [&](const cmd::NoAchievementNamed& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("There's no achievement called ").text(e.word));
                              return kOk;
                          },
                          [&](const cmd::NoMobNamed& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("There's no mob called ").text(e.word));
                              return kOk;
                          },
                          [&](const cmd::TooManyBlocks& e) -> Result<void> {
                              // This answer takes the place of the fill, so no block changes; it
                              // gives both the requested volume and the limit.
                              replyWith(c, ChatReply{}
                                               .text("That's ")
                                               .unsignedNumber(e.volume)
                                               .text(" blocks, more than the ")
                                               .unsignedNumber(kMaxFillBlocks)
                                               .text(" allowed"));
                              return kOk;
                          },
                          [&](const cmd::UnparsableValue& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("Unable to parse value, ").text(e.word));
                              return kOk;
                          },
                          [&](const cmd::UnknownMethod& e) -> Result<void> {
                              replyWith(c, ChatReply{}.text("Unknown method, use ").text(e.accepted));
                              return kOk;
                          },
                          [&](const cmd::UnknownCommand&) -> Result<void> {
                              reply(c, kUnknownCommandReply);
                              return kOk;
                          },
                      },
                      command);
}

} // namespace quarrow

/*
 * Builds a session's frame channels by resolving each channel to its lamps once, then using that
 * set for both the baseline and the selected flag.
 */
#include "GeneratorCore/Hue/FrameChannel.h"

std::vector<FrameChannel> FrameChannel::ofArea(const QList<HueChannel>& channels, const HueInventory& inventory,
                                               const QList<LightSnapshot>& snapshots, const QSet<QString>& selection)
{
    std::vector<FrameChannel> frame;
    frame.reserve(static_cast<std::size_t>(channels.size()));
    for (const HueChannel& channel : channels) {
        const QSet<QString> lamps = inventory.lightIDs(channel);
        RGB baseline = RGB::black;
        for (const LightSnapshot& snapshot : snapshots) {
            if (lamps.contains(snapshot.id)) {
                baseline = snapshot.rgb();
                break;
            }
        }
        // The cast keeps only the low eight bits, so an id of 256 would turn into 0.
        frame.push_back({static_cast<std::uint8_t>(channel.channel_id), lamps.intersects(selection), baseline});
    }
    return frame;
}

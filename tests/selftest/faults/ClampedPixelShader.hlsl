// The shipped pixel shader with its output clamped to 0..1, as a faulty
// driver or shader would give: every value beyond that range is lost.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    return saturate(sourceImage.Sample(sourceSampler, texCoord));
}

// The shipped pixel shader, one code of an 8-bit UNORM channel too high in
// every channel: the least error that such a target can show. The self-test's
// 8-bit sources hold whole codes, which a target must store exactly.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    return sourceImage.Sample(sourceSampler, texCoord) + 1.0 / 255.0;
}
